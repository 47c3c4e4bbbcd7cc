#include "app/mainwindow.h"

#include "evaluation/timeofday.h"
#include "laps/laplisting.h"
#include "platform/regional.h"

#include <QAction>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace app {

CommandButton::CommandButton(const QString &text, QWidget *parent) : QPushButton(text, parent)
{
    // Outside a dialog Qt makes no button a default one; say so rather than rely on it.
    setAutoDefault(false);
    setDefault(false);
}

void CommandButton::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && modifiers == Qt::NoModifier) {
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

namespace {

QFont arial(int pixels)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    return font;
}

QLabel *makeLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// A label is as wide as its text, like Runden whose text changes. The stand-in for Arial is a
// few pixels wider than the designed widths, which must not cut the texts off.
void fitWidthToText(QLabel *label)
{
    const qreal advance = QFontMetricsF(label->font()).horizontalAdvance(label->text());
    label->resize(int(std::ceil(advance)), label->height());
}

QPlainTextEdit *makeMemo(QWidget *parent)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setReadOnly(true);
    memo->setUndoRedoEnabled(false);
    memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    memo->setTabChangesFocus(true);
    return memo;
}

} // namespace

TForm1::TForm1(WindowSeams seams, QWidget *parent)
    : QWidget(parent),
      ownPrompt_(seams.filePrompt ? nullptr : std::make_unique<QtFilePrompt>(this)),
      ownErrorDisplay_(seams.errorDisplay ? nullptr : std::make_unique<MessageBoxErrorDisplay>(this)),
      ownQuestions_(seams.questions ? nullptr : std::make_unique<MessageBoxQuestionPrompt>(this)),
      filePrompt_(seams.filePrompt ? seams.filePrompt : ownPrompt_.get()),
      errorDisplay_(seams.errorDisplay ? seams.errorDisplay : ownErrorDisplay_.get()),
      questions_(seams.questions ? seams.questions : ownQuestions_.get()),
      OpenDialog1(FilePrompt::Mode::Open, *filePrompt_, QStringLiteral("Rundendatei hinzufügen")),
      SaveDialog1(FilePrompt::Mode::Save, *filePrompt_)
{
    setWindowTitle(QStringLiteral("Auswertung Sponsorenlauf"));
    setFont(arial(48));
    resize(DesignedClientWidth, DesignedClientHeight);
    // Smaller, the anchored controls would be stacked on top of each other.
    setMinimumSize(DesignedClientWidth, DesignedClientHeight);

    Bevel1 = place(new QFrame(this), "Bevel1", {7, 3, 634, 70}, Left | Top | Right, 0);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Label1 = place(makeLabel(QStringLiteral("Auswertung Sponsorenlauf"), this), "Label1", {104, 12, 444, 42},
                   Left | Top, 37);
    Label2 =
        place(makeLabel(QStringLiteral("Runden insgesamt:"), this), "Label2", {8, 448, 133, 18}, Left | Bottom, 16);
    Runden = place(makeLabel(QStringLiteral("0"), this), "Runden", {164, 446, 9, 18}, Left | Bottom, 16);
    Label3 =
        place(makeLabel(QStringLiteral("Minimale Rundenzeit"), this), "Label3", {221, 445, 144, 18}, Left | Bottom, 16);
    Label4 = place(makeLabel(QStringLiteral("Sekunden"), this), "Label4", {433, 446, 70, 18}, Left | Bottom, 16);
    // Beside the save buttons whatever the window's height: anchored to the bottom, the box and
    // its caption would float over the listing and hide its lines.
    Label5 =
        place(makeLabel(QStringLiteral("Anzahl der Spalten"), this), "Label5", {360, 166, 130, 18}, Left | Top, 16);
    for (QLabel *label : {Label1, Label2, Runden, Label3, Label4, Label5})
        fitWidthToText(label);

    LoadedFiles = place(makeMemo(this), "LoadedFiles", {8, 74, 305, 89}, Left | Top, 11);
    LoadedFiles->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    LoadedFiles->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LoadedFiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A click still focuses it; Tab passes it by.
    LoadedFiles->setFocusPolicy(Qt::ClickFocus);
    LoadedFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(LoadedFiles, &QWidget::customContextMenuRequested, this, &TForm1::showLoadedFilesMenu);

    Add = place(new CommandButton(QStringLiteral("Datei hinzufügen"), this), "Add", {8, 168, 289, 25}, Left | Top, 16);

    Ergebnis = place(makeMemo(this), "Ergebnis", {-2, 200, 639, 237}, Left | Top | Right | Bottom, 11);
    Ergebnis->setLineWrapMode(QPlainTextEdit::NoWrap);
    Ergebnis->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Ergebnis->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Ergebnis->setFocusPolicy(Qt::StrongFocus);

    Mindestzeit = place(new SpinEdit(1, 600, 180, this), "Mindestzeit", {374, 443, 51, 28}, Left | Bottom, 16);
    AllesSpeichern = place(new CommandButton(QStringLiteral("Rundendaten speichern"), this), "AllesSpeichern",
                           {344, 88, 225, 25}, Left | Top, 16);
    Zusammenfassung = place(new CommandButton(QStringLiteral("Zusammenfassung speichern"), this), "Zusammenfassung",
                            {344, 135, 225, 25}, Left | Top, 16);
    Spaltenzahl = place(new SpinEdit(1, 20, 9, this), "Spaltenzahl", {496, 166, 51, 28}, Left | Top, 16);
    // Label5 reaches a few pixels into Ergebnis; it must stay readable rather than vanish
    // behind the listing.
    Label5->stackUnder(Spaltenzahl);

    setTabOrder(LoadedFiles, Add);
    setTabOrder(Add, Ergebnis);
    setTabOrder(Ergebnis, Mindestzeit);
    setTabOrder(Mindestzeit, AllesSpeichern);
    setTabOrder(AllesSpeichern, Zusammenfassung);
    setTabOrder(Zusammenfassung, Spaltenzahl);

    // The spin boxes hold their starting values already, so no change handler runs here.
    connect(Add, &QPushButton::clicked, this, &TForm1::AddClick);
    connect(AllesSpeichern, &QPushButton::clicked, this, &TForm1::AllesSpeichernClick);
    connect(Zusammenfassung, &QPushButton::clicked, this, &TForm1::ZusammenfassungClick);
    connect(Mindestzeit, &SpinEdit::changed, this, &TForm1::MindestzeitChange);
    connect(Spaltenzahl, &SpinEdit::changed, this, &TForm1::SpaltenzahlChange);

    FormCreate();
    Add->setFocus(Qt::OtherFocusReason);
}

TForm1::~TForm1() = default;

template <typename W>
W *TForm1::place(W *widget, const char *name, QRect designed, int anchors, int fontPixels)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(designed);
    if (fontPixels > 0)
        widget->setFont(arial(fontPixels));
    placements_.push_back({widget, designed, anchors});
    return widget;
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyAnchors();
}

void TForm1::applyAnchors()
{
    const int dx = width() - DesignedClientWidth;
    const int dy = height() - DesignedClientHeight;
    for (const Placement &p : placements_) {
        // Sizes that do not stretch are taken as they are now: labels are as wide as their text.
        const QRect now = p.widget->geometry();
        const QRect &d = p.designed;
        int x = d.x();
        int w = now.width();
        if ((p.anchors & Left) && (p.anchors & Right))
            w = d.width() + dx;
        else if (p.anchors & Right)
            x = d.x() + d.width() + dx - w;
        int y = d.y();
        int h = now.height();
        if ((p.anchors & Top) && (p.anchors & Bottom))
            h = d.height() + dy;
        else if (p.anchors & Bottom)
            y = d.y() + d.height() + dy - h;
        p.widget->setGeometry(x, y, std::max(w, 0), std::max(h, 0));
    }
}

void TForm1::FormCreate()
{
    handle([this] {
        // The participants' lists exist with the state; only the counters and settings are set.
        state_.TotalLaps = 0;
        state_.MinLapSeconds = Mindestzeit->value();
        state_.ColumnsPerLine = Spaltenzahl->value();
    });
}

void TForm1::AddClick()
{
    // A cancelled dialog changes nothing: every import sorts and lists what it took, so nothing
    // is left to sort.
    QStringList paths;
    handle([this, &paths] {
        OpenDialog1.setInitialDir(OpenStartFolder());
        paths = OpenDialog1.executeMany();
        if (!paths.isEmpty())
            RememberOpenFolder(paths.front());
    });
    // Each file on its own: a refused one gets its error box and the next is still read.
    for (const QString &path : paths)
        importFile(path);
}

void TForm1::importFile(const QString &path)
{
    handle([this, &path] {
        const laps::PreparedLapFile file =
            laps::PrepareLapFile(path, changes_ ? laps::KeepBytes::Yes : laps::KeepBytes::No);
        if (const std::optional<std::size_t> known = laps::FindImportedFile(state_, file)) {
            const QString name = QFileInfo(path).fileName();
            const QString earlier = QFileInfo(state_.ImportedFiles[*known].path).fileName();
            const QString question = name == earlier
                ? QStringLiteral("Die Datei %1 ist bereits eingelesen. Ein zweites Einlesen verdoppelt ihre "
                                 "Runden. Trotzdem einlesen?")
                      .arg(name)
                : QStringLiteral("Die Datei %1 hat denselben Inhalt wie die bereits eingelesene Datei %2. Ein "
                                 "zweites Einlesen verdoppelt ihre Runden. Trotzdem einlesen?")
                      .arg(name, earlier);
            if (!questions_->confirm(question))
                return;
        }
        if (changes_)
            changes_->adding(file, {});
        laps::RecordLapFile(state_, file);
        laps::SortAllLaps(state_);
        showLaps();
        Q_EMIT lapsChanged();
        warnAboutTimeTexts();
    });
}

void TForm1::warnAboutTimeTexts()
{
    const laps::ImportedLapFile &file = state_.ImportedFiles.back();
    evaluation::TimeOfDayReader reader(platform::RegionalSettings::fromSystem(), state_.texts().collator());
    qint64 invalid = 0;
    std::optional<std::size_t> first;
    for (std::size_t k = 0; k < file.lapTimes.size(); ++k) {
        // The one entry of a participant with a single lap is never read by the summary.
        if (state_.ParticipantTable[file.numbers[k]].LapTimes.size() < 2)
            continue;
        if (reader.milliseconds(state_.text(file.lapTimes[k]).view()))
            continue;
        ++invalid;
        if (!first)
            first = k;
    }
    if (!first)
        return;
    QString message;
    try {
        reader.read(state_.text(file.lapTimes[*first]).view());
    } catch (const platform::AppError &error) {
        message = platform::errorDisplayText(error.message());
    }
    const QString name = QFileInfo(file.path).fileName();
    const QString count = invalid == 1 ? QStringLiteral("eine ungültige Zeitangabe")
                                       : QStringLiteral("%1 ungültige Zeitangaben").arg(invalid);
    errorDisplay_->showWarning(
        QStringLiteral("Die Datei %1 ist eingelesen, enthält aber %2. Damit kann keine Zusammenfassung "
                       "erstellt werden. Die erste: %3")
            .arg(name, count, message),
        PositionText({file.path, qint64(*first) + 1})
            + QStringLiteral(". \"Datei entfernen\" im Menü \"Datei\" nimmt die Datei wieder heraus."));
}

void TForm1::RemoveFileClick()
{
    handle([this] {
        if (state_.ImportedFiles.empty())
            return;
        QStringList items;
        for (std::size_t i = 0; i < state_.ImportedFiles.size(); ++i)
            items.append(QStringLiteral("%1. %2").arg(i + 1).arg(state_.ImportedFiles[i].path));
        const std::optional<int> chosen = questions_->chooseItem(
            QStringLiteral("Datei entfernen"), QStringLiteral("Welche eingelesene Datei soll entfernt werden?"), items);
        if (chosen)
            removeImportedFile(std::size_t(*chosen));
    });
}

void TForm1::removeImportedFile(std::size_t index)
{
    handle([this, index] {
        if (index >= state_.ImportedFiles.size())
            return;
        if (changes_)
            changes_->removing(index);
        laps::RemoveLapFile(state_, index);
        showLaps();
        Q_EMIT lapsChanged();
    });
}

void TForm1::moveFileToFront(std::size_t index)
{
    handle([this, index] {
        if (index == 0 || index >= state_.ImportedFiles.size())
            return;
        if (changes_)
            changes_->movingToFront(index);
        // The laps stay as they are; only the files' order changes.
        const auto moved = state_.ImportedFiles.begin() + std::ptrdiff_t(index);
        std::rotate(state_.ImportedFiles.begin(), moved, moved + 1);
        showFileList();
        Q_EMIT lapsChanged();
    });
}

void TForm1::RestartClick()
{
    handle([this] {
        if (state_.ImportedFiles.empty() && state_.TotalLaps == 0)
            return;
        if (!questions_->confirm(QStringLiteral("Alle eingelesenen Dateien und Runden verwerfen und neu beginnen?")))
            return;
        if (changes_)
            changes_->clearing();
        laps::ClearLaps(state_);
        showLaps();
        Q_EMIT lapsChanged();
    });
}

void TForm1::replaceLaps(const std::function<void(laps::LapState &)> &fill)
{
    laps::ClearLaps(state_);
    fill(state_);
    laps::SortAllLaps(state_);
    showLaps();
    Q_EMIT lapsChanged();
}

void TForm1::showLoadedFilesMenu(const QPoint &position)
{
    std::unique_ptr<QMenu> menu(LoadedFiles->createStandardContextMenu(position));
    // A file's name is one paragraph, or more when the name itself holds line breaks.
    const int block = LoadedFiles->cursorForPosition(position).blockNumber();
    std::optional<std::size_t> file;
    int first = 0;
    for (std::size_t i = 0; i < state_.ImportedFiles.size() && !file; ++i) {
        first += int(QFileInfo(state_.ImportedFiles[i].path).fileName().count(u'\n')) + 1;
        if (block < first)
            file = i;
    }
    menu->addSeparator();
    QAction *remove = menu->addAction(QStringLiteral("Datei entfernen"));
    remove->setEnabled(file.has_value());
    if (file && extendFilesMenu)
        extendFilesMenu(*menu, *file);
    if (menu->exec(LoadedFiles->mapToGlobal(position)) == remove && file)
        confirmRemoval(*file);
}

void TForm1::confirmRemoval(std::size_t index)
{
    handle([this, index] {
        if (index >= state_.ImportedFiles.size())
            return;
        // One click in a context menu is easily made by mistake; the menu command has its choice.
        const laps::ImportedLapFile &file = state_.ImportedFiles[index];
        const QString question =
            QStringLiteral("Die Datei %1 mit %2 %3 aus der Auswertung entfernen?")
                .arg(QFileInfo(file.path).fileName())
                .arg(file.lines)
                .arg(file.lines == 1 ? QStringLiteral("Durchgang") : QStringLiteral("Durchgängen"));
        if (questions_->confirm(question))
            removeImportedFile(index);
    });
}

void TForm1::showChangedLaps()
{
    showLaps();
    Q_EMIT lapsChanged();
}

void TForm1::showFileList()
{
    QStringList names;
    std::vector<std::size_t> alarms;
    for (std::size_t i = 0; i < state_.ImportedFiles.size(); ++i) {
        const FileEntryNote note = fileEntryNote ? fileEntryNote(i) : FileEntryNote{};
        names.append(QFileInfo(state_.ImportedFiles[i].path).fileName() + note.text);
        if (note.alarm)
            alarms.push_back(i);
    }
    const int scrolled = LoadedFiles->verticalScrollBar()->value();
    LoadedFiles->setPlainText(names.join(u'\n'));
    LoadedFiles->verticalScrollBar()->setValue(scrolled);
    QList<QTextEdit::ExtraSelection> marks;
    for (const std::size_t i : alarms) {
        // A name may hold line breaks: its entry starts after those of the names before it.
        int block = 0;
        for (std::size_t k = 0; k < i; ++k)
            block += int(QFileInfo(state_.ImportedFiles[k].path).fileName().count(u'\n')) + 1;
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(LoadedFiles->document()->findBlockByNumber(block));
        mark.cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        mark.format.setForeground(Qt::red);
        marks.append(mark);
    }
    LoadedFiles->setExtraSelections(marks);
}

void TForm1::showLaps()
{
    showFileList();
    showLapTotal(state_.TotalLaps);
    const qsizetype shownLines = listing_.lineCount();
    const std::optional<std::vector<laps::LapListing::Change>> changes = listing_.update(state_);
    // A station's next lines change a few participants' lines only: on the event day the whole
    // listing is megabytes of text, rewritten with each take otherwise.
    if (changes && Ergebnis->document()->blockCount() == std::max<qsizetype>(shownLines, 1) && editListing(*changes))
        return;
    // One call for the whole text: a listing can hold thousands of long lines.
    Ergebnis->setPlainText(listing_.lines().join(u'\n'));
}

const laps::ByParticipant<qint32> &TForm1::countedLaps(qint32 minimum)
{
    // The regional settings as they stand now: the user may have changed them since start.
    return lapCounter_.count(state_, minimum, platform::RegionalSettings::fromSystem());
}

bool TForm1::editListing(const std::vector<laps::LapListing::Change> &changes)
{
    // Each line must stay one block: a text that QTextDocument takes as a break is set whole.
    const auto breaksBlock = [](QChar c) {
        return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator
            || c.unicode() == 0xfdd0 || c.unicode() == 0xfdd1 || c.unicode() == 0xfdef;
    };
    // Too many to edit one by one: setting the whole text is quicker then.
    if (qsizetype(changes.size()) * 8 > std::max<qsizetype>(listing_.lineCount(), 64))
        return false;
    for (const laps::LapListing::Change &change : changes) {
        if (change.hasLine
            && std::any_of(listing_.line(change.number).cbegin(), listing_.line(change.number).cend(), breaksBlock))
            return false;
    }
    QTextDocument *document = Ergebnis->document();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    int block = 0; // the block of the next participant with a line
    int shown = int(std::max<qsizetype>(document->blockCount(), 1));
    bool empty = document->characterCount() <= 1; // the single empty block of an empty listing
    std::size_t next = 0;
    for (int n = 1; n <= laps::MaxParticipants && next < changes.size(); ++n) {
        const laps::LapListing::Change &change = changes[next];
        if (change.number != n) {
            if (!listing_.line(n).isEmpty())
                ++block;
            continue;
        }
        ++next;
        const QString &line = listing_.line(n);
        if (change.hadLine && change.hasLine) {
            const QTextBlock b = document->findBlockByNumber(block);
            cursor.setPosition(b.position());
            cursor.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
            cursor.insertText(line);
            ++block;
        } else if (change.hasLine) {
            if (empty) {
                cursor.setPosition(0);
                cursor.insertText(line);
                empty = false;
            } else if (block < shown) {
                cursor.setPosition(document->findBlockByNumber(block).position());
                cursor.insertText(line);
                cursor.insertBlock();
                ++shown;
            } else {
                cursor.movePosition(QTextCursor::End);
                cursor.insertBlock();
                cursor.insertText(line);
                ++shown;
            }
            ++block;
        } else {
            const QTextBlock b = document->findBlockByNumber(block);
            if (shown == 1) {
                cursor.select(QTextCursor::Document);
                cursor.removeSelectedText();
                empty = true;
            } else {
                // The block with the break before it, or after it for the first block.
                const int start = block == 0 ? b.position() : b.position() - 1;
                const int end = block == 0 ? b.position() + b.length() : b.position() + b.length() - 1;
                cursor.setPosition(start);
                cursor.setPosition(end, QTextCursor::KeepAnchor);
                cursor.removeSelectedText();
                --shown;
            }
        }
    }
    cursor.endEditBlock();
    // As after setting the whole text: the listing shows from its start.
    Ergebnis->moveCursor(QTextCursor::Start);
    Ergebnis->verticalScrollBar()->setValue(0);
    Ergebnis->horizontalScrollBar()->setValue(0);
    return true;
}

void TForm1::AllesSpeichernClick()
{
    handle([this] {
        if (const std::optional<QString> written = SaveLapListing(listing_.lines(), *this))
            Q_EMIT saved(*written);
    });
}

void TForm1::ZusammenfassungClick()
{
    handle([this] {
        if (const std::optional<QString> written = SaveSummary(state_, *this))
            Q_EMIT saved(*written);
    });
}

void TForm1::MindestzeitChange()
{
    handle([this] { state_.MinLapSeconds = Mindestzeit->value(); });
}

void TForm1::SpaltenzahlChange()
{
    handle([this] { state_.ColumnsPerLine = Spaltenzahl->value(); });
}

void TForm1::showLapTotal(qint32 totalLaps)
{
    Runden->setText(QString::number(totalLaps));
    fitWidthToText(Runden);
}

std::optional<QString> TForm1::chooseSaveFile()
{
    if (!SaveDialog1.execute())
        return std::nullopt;
    return SaveDialog1.fileName();
}

bool TForm1::confirmReplace(const QString &target)
{
    return questions_->confirm(ReplaceQuestion(target));
}

QStringList TForm1::inputFiles() const
{
    if (windowInputs)
        return windowInputs();
    QStringList paths;
    for (const laps::ImportedLapFile &file : state_.ImportedFiles)
        paths.append(file.path);
    return paths;
}

} // namespace app
