/*
 * Turns start numbers typed by hand into passages at the current time and keeps them as one more
 * lap file among the form's imported files. Enter leads from submit() to HandEntryFile::record(),
 * Ctrl+Z or the button to undoLast(); both tell the form's LapChanges first, then alter the shared
 * lap state, then have the main window show it. The dialog redraws its list from entries()
 * afterwards. bytes_ and entries_ run in step, one line of text for each entry, and index()
 * empties both when the file is missing from the state, so it is asked before either is used.
 */
#include "app/handentrydialog.h"

#include "laps/clockoffset.h"
#include "laps/lapfilechanges.h"
#include "laps/lapfileline.h"
#include "laps/lapimport.h"
#include "laps/textlines.h"
#include "platform/errors.h"

#include <QApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

// Searches anew at each call, since removing or reordering files in the main window shifts the
// position. If the name is gone, the bytes and entries held here are dropped, so this is more than
// a query.
std::optional<std::size_t> HandEntryFile::index()
{
    const auto &files = form_.state().ImportedFiles;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (files[i].path == fileName())
            return i;
    bytes_.clear();
    entries_.clear();
    return std::nullopt;
}

LapFileDay HandEntryFile::day()
{
    LapFileDay day;
    day.byHand = true;
    return day;
}

// Rebuilds the entries from the stored bytes. These give number and time but not tooFast, so that
// flag is worked out again from the state, whose laps must already be loaded. Without the file or
// a LapChanges, both lists stay empty.
void HandEntryFile::restore()
{
    bytes_.clear();
    entries_.clear();
    const std::optional<std::size_t> at = index();
    LapChanges *changes = form_.lapChanges();
    if (!at || !changes)
        return;
    bytes_ = changes->storedBytes(*at);
    const laps::LapState &state = form_.state();
    const laps::TextLines lines = laps::SplitTextLines(laps::DecodeLapFileBytes(bytes_));
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const laps::LapLineFields fields = laps::SplitLapLine(lines[k]);
        Entry entry{laps::ParseParticipantNumber(fields.number), fields.time.toString(), false};
        // As when it was typed: a passage of the same number before it, this one not counted.
        if (const std::optional<int> now = laps::SecondsOfTimeText(entry.time)) {
            std::optional<int> previous;
            bool self = false;
            // The latest passage up to this time wins, whichever file it came from; later ones and
            // unreadable times are passed over.
            for (const laps::LapEntry lap : state.ParticipantTable[entry.number].LapTimes) {
                const std::optional<int> t = laps::SecondsOfTimeText(state.text(lap).view());
                if (!t || *t > *now)
                    continue;
                // The entry itself is among these laps, so one passage at the same second is left
                // out. A second one at that second does count as the previous, with a gap of 0.
                if (*t == *now && !self) {
                    self = true;
                    continue;
                }
                previous = std::max(previous.value_or(*t), *t);
            }
            entry.tooFast = previous && *now - *previous < state.MinLapSeconds;
        }
        entries_.push_back(entry);
    }
}

// Looks for the previous passage before the new one enters the state, so nothing has to be skipped
// as in restore(). number indexes ParticipantTable directly, so the caller checks its range. A
// passage that is too fast is still recorded, only marked.
HandEntryFile::Entry HandEntryFile::record(int number, const QString &time)
{
    laps::LapState &state = form_.state();
    const std::optional<std::size_t> at = index();
    Entry entry{number, time, false};
    // The passage before it in time, whoever recorded it.
    if (const std::optional<int> now = laps::SecondsOfTimeText(time)) {
        std::optional<int> previous;
        for (const laps::LapEntry lap : state.ParticipantTable[number].LapTimes)
            if (const std::optional<int> t = laps::SecondsOfTimeText(state.text(lap).view()); t && *t <= *now)
                previous = std::max(previous.value_or(*t), *t);
        // With a minimum of 180 s, a gap of 179 is too fast and one of 180 is not. Without an
        // earlier passage there is no gap and no mark.
        entry.tooFast = previous && *now - *previous < state.MinLapSeconds;
    }

    const QByteArray line = laps::LapFileLine(number, time, QStringView(&Mark, 1));
    // The new line is split and decoded like the stored ones in restore(). The last argument is
    // one more than the entries held: 3 after two entries, 1 for a new file, because index() has
    // emptied entries_ by then.
    laps::PreparedLapFile prepared = laps::PrepareLapLines(
        fileName(), laps::SplitTextLines(laps::DecodeLapFileBytes(line)), 0, qint64(entries_.size()) + 1);
    // In the event first: an entry that cannot be kept is not made.
    LapChanges *changes = form_.lapChanges();
    if (at) {
        if (changes)
            changes->appending(*at, line, day());
        laps::AppendLapLines(state, *at, prepared);
    } else {
        // adding() is promised a file with its bytes, which so far are this one line.
        prepared.bytes = line;
        if (changes)
            changes->adding(prepared, day());
        laps::RecordLapFile(state, prepared);
    }
    laps::SortAllLaps(state);
    // Reached only when nothing above threw, so a refused entry leaves no trace here. Both are
    // brought up to date before showChangedLaps() emits lapsChanged.
    bytes_.append(line);
    entries_.push_back(entry);
    form_.showChangedLaps();
    return entry;
}

bool HandEntryFile::undoLast()
{
    const std::optional<std::size_t> at = index();
    if (!at || entries_.empty())
        return false;
    // The last line is cut off by the length of a sample line, which holds only while LapFileLine
    // gives the same length for every number and time.
    const QByteArray bytes = bytes_.chopped(laps::LapFileLine(1, u"00:00:00", QStringView(&Mark, 1)).size());
    // Told before the state is touched: an exception leaves laps, entries and bytes as they were.
    if (LapChanges *changes = form_.lapChanges())
        changes->changing(*at, &bytes, day());
    laps::DropLastLapLines(form_.state(), *at, 1);
    laps::SortAllLaps(form_.state());
    entries_.pop_back();
    bytes_ = bytes;
    form_.showChangedLaps();
    return true;
}

HandEntryDialog::HandEntryDialog(HandEntryFile &file, std::function<QString(int)> nameOf, QWidget *parent)
    : QDialog(parent),
      file_(file),
      nameOf_(std::move(nameOf)),
      now_([] { return QTime::currentTime(); }),
      beep_([] { QApplication::beep(); })
{
    setWindowTitle(QStringLiteral("Runden von Hand erfassen"));
    auto *label =
        new QLabel(QStringLiteral("&Startnummer (Enter erfasst einen Durchgang zur jetzigen Uhrzeit):"), this);
    number_ = new QLineEdit(this);
    QFont large = number_->font();
    large.setPointSizeF(large.pointSizeF() * 2);
    number_->setFont(large);
    number_->setMaxLength(8);
    label->setBuddy(number_);
    hint_ = new QLabel(this);
    // The hint repeats what was typed, which must not be taken for rich text.
    hint_->setTextFormat(Qt::PlainText);
    list_ = new QListWidget(this);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    undo_ = new QPushButton(QStringLiteral("Letzte Eingabe zurücknehmen (Strg+Z)"), this);
    undo_->setFocusPolicy(Qt::NoFocus);
    // Buttons in a QDialog are auto-default otherwise, and Enter in the number field would also
    // press one.
    undo_->setAutoDefault(false);
    auto *close = new QPushButton(QStringLiteral("Schließen"), this);
    close->setFocusPolicy(Qt::NoFocus);
    close->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(undo_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(number_);
    layout->addWidget(hint_);
    layout->addWidget(new QLabel(QStringLiteral("Die letzten Eingaben:"), this));
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    resize(520, 560);

    connect(number_, &QLineEdit::returnPressed, this, &HandEntryDialog::submit);
    connect(undo_, &QPushButton::clicked, this, &HandEntryDialog::undoLast);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    number_->installEventFilter(this);
    // The file may hold entries from before this dialog was opened. Needs list_ and undo_ to
    // exist.
    showEntries();
    number_->setFocus(Qt::OtherFocusReason);
}

bool HandEntryDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl+Z takes back the last passage, not the field's last keystroke.
    if (watched == number_ && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Undo)) {
        // Accepting the ShortcutOverride makes Qt deliver the keys as a KeyPress instead of
        // running a shortcut. Only the KeyPress undoes, so one stroke takes back one passage.
        event->accept();
        if (event->type() == QEvent::KeyPress)
            undoLast();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Checks the field, records the passage and readies the field for the next number. A refused
// number is selected, so that the next input replaces it.
void HandEntryDialog::submit()
{
    const QString text = number_->text().trimmed();
    bool ok = !text.isEmpty();
    for (const QChar c : text)
        ok = ok && c >= u'0' && c <= u'9';
    // The digit check comes first because toInt() would also take a sign. Leading zeros are fine:
    // "0017" gives 17.
    const int number = ok ? text.toInt(&ok, 10) : 0;
    if (!ok || number < 1 || number > laps::MaxParticipants) {
        beep_();
        hint_->setText(
            QStringLiteral("\"%1\" ist keine Startnummer von 1 bis %2.").arg(text).arg(laps::MaxParticipants));
        number_->selectAll();
        number_->setFocus(Qt::OtherFocusReason);
        return;
    }
    try {
        file_.record(number, now_().toString(QStringLiteral("HH:mm:ss")));
    } catch (const platform::AppError &error) {
        // The number stays in the field, to be entered again.
        beep_();
        hint_->setText(platform::errorDisplayText(error.message()));
        return;
    }
    hint_->clear();
    number_->clear();
    number_->setFocus(Qt::OtherFocusReason);
    showEntries();
    Q_EMIT entriesChanged();
}

void HandEntryDialog::undoLast()
{
    try {
        if (file_.undoLast()) {
            hint_->clear();
            showEntries();
            Q_EMIT entriesChanged();
        }
    } catch (const platform::AppError &error) {
        beep_();
        hint_->setText(platform::errorDisplayText(error.message()));
    }
    number_->setFocus(Qt::OtherFocusReason);
}

void HandEntryDialog::showEntries()
{
    list_->clear();
    const std::vector<HandEntryFile::Entry> &entries = file_.entries();
    // Compared before subtracting, as the sizes are unsigned. With 25 entries first is 5, and the
    // loop shows entries 24 down to 5.
    const std::size_t first = entries.size() > std::size_t(ShownEntries) ? entries.size() - ShownEntries : 0;
    // Newest first.
    for (std::size_t i = entries.size(); i > first; --i) {
        const HandEntryFile::Entry &e = entries[i - 1];
        QString text = QStringLiteral("%1   %2").arg(e.time).arg(e.number, 4, 10, QLatin1Char('0'));
        if (const QString name = nameOf_ ? nameOf_(e.number) : QString(); !name.isEmpty())
            text += QStringLiteral("   ") + name;
        if (e.tooFast)
            text += QStringLiteral("   zu schnell");
        // Given the list as parent, the item is appended to it and owned by it.
        auto *item = new QListWidgetItem(text, list_);
        if (e.tooFast)
            item->setForeground(Qt::red);
    }
    undo_->setEnabled(!entries.empty());
}

} // namespace app
