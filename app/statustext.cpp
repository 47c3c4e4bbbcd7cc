/*
 * Draws a status bar text in whatever room the layout leaves it. showText and showWarning go
 * through setWarning before they set text, tool tip and visibility; the state kept there decides
 * how far the widget may shrink and whether a click on it counts.
 */
#include "app/statustext.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace app {

namespace {

// A dark red, readable on the light status bars of the usual styles.
const QColor WarningColour(178, 34, 0);

} // namespace

StatusText::StatusText(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    hide();
}

void StatusText::showText(const QString &text)
{
    setWarning(false);
    setText(text);
    setToolTip(text);
    setVisible(!text.isEmpty());
}

void StatusText::showWarning(const QString &text, const QString &clickHint)
{
    setWarning(true);
    setText(text);
    setToolTip(clickHint.isEmpty() ? text : text + u'\n' + clickHint);
    setVisible(!text.isEmpty());
}

void StatusText::setWarning(bool warning)
{
    if (warning == warning_)
        return;
    warning_ = warning;
    QPalette colours = palette();
    if (warning) {
        colours.setColor(QPalette::WindowText, WarningColour);
    } else {
        // An empty palette sets no colour of its own, so the label takes its colours from its
        // surroundings again, also after a change of style.
        colours = QPalette();
    }
    setPalette(colours);
    QFont bold = font();
    bold.setBold(warning);
    setFont(bold);
    setCursor(warning ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QString StatusText::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void StatusText::setKeptWhole(bool whole)
{
    keptWhole_ = whole;
    updateGeometry();
}

QSize StatusText::minimumSizeHint() const
{
    if (keptWhole_ && !warning_)
        return QLabel::minimumSizeHint();
    // Room for a few characters and the ellipsis; the rest is shortened away.
    const QSize full = QLabel::minimumSizeHint();
    return {std::min(full.width(), fontMetrics().horizontalAdvance(QStringLiteral("Bei 180 s…"))), full.height()};
}

// QLabel would cut a long text off at the edge; drawing shownText() instead puts the ellipsis in,
// while text() stays whole.
void StatusText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}

void StatusText::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing the button outside the widget takes the click back.
    if (warning_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        Q_EMIT clicked();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

} // namespace app
