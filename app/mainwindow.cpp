#include "app/mainwindow.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QResizeEvent>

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
      filePrompt_(seams.filePrompt ? seams.filePrompt : ownPrompt_.get()),
      errorDisplay_(seams.errorDisplay ? seams.errorDisplay : ownErrorDisplay_.get()),
      OpenDialog1(FilePrompt::Mode::Open, *filePrompt_),
      SaveDialog1(FilePrompt::Mode::Save, *filePrompt_)
{
    setWindowTitle(QStringLiteral("Auswertung Sponsorenlauf"));
    setFont(arial(48));
    resize(DesignedClientWidth, DesignedClientHeight);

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
    Label5 =
        place(makeLabel(QStringLiteral("Anzahl der Spalten"), this), "Label5", {360, 166, 130, 18}, Left | Bottom, 16);
    for (QLabel *label : {Label1, Label2, Runden, Label3, Label4, Label5})
        fitWidthToText(label);

    LoadedFiles = place(makeMemo(this), "LoadedFiles", {8, 74, 305, 89}, Left | Top, 11);
    LoadedFiles->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    LoadedFiles->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LoadedFiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A click still focuses it; Tab passes it by.
    LoadedFiles->setFocusPolicy(Qt::ClickFocus);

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
    Spaltenzahl = place(new SpinEdit(1, 20, 9, this), "Spaltenzahl", {496, 166, 51, 28}, Left | Bottom, 16);
    // Label5 follows the bottom edge down over Ergebnis together with its box; it must stay
    // readable there rather than vanish behind the listing.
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
    handle([this] { laps::ImportLapFile(state_, *this, QCoreApplication::applicationDirPath()); });
}

void TForm1::AllesSpeichernClick()
{
    handle([this] { SaveLapListing(listing_, *this); });
}

void TForm1::ZusammenfassungClick()
{
    handle([this] { SaveSummary(state_, *this); });
}

void TForm1::MindestzeitChange()
{
    handle([this] { state_.MinLapSeconds = Mindestzeit->value(); });
}

void TForm1::SpaltenzahlChange()
{
    handle([this] { state_.ColumnsPerLine = Spaltenzahl->value(); });
}

std::optional<QString> TForm1::chooseLapFile(const QString &startFolder)
{
    OpenDialog1.setInitialDir(startFolder);
    if (!OpenDialog1.execute())
        return std::nullopt;
    return OpenDialog1.fileName();
}

void TForm1::appendLoadedFile(const QString &fileName)
{
    LoadedFiles->appendPlainText(fileName);
}

void TForm1::showLapTotal(qint32 totalLaps)
{
    Runden->setText(QString::number(totalLaps));
    fitWidthToText(Runden);
}

void TForm1::replaceListing(const QStringList &lines)
{
    listing_ = lines;
    // One call for the whole text: a listing can hold thousands of long lines.
    Ergebnis->setPlainText(lines.join(u'\n'));
}

std::optional<QString> TForm1::chooseSaveFile()
{
    if (!SaveDialog1.execute())
        return std::nullopt;
    return SaveDialog1.fileName();
}

} // namespace app
