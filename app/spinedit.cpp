#include "app/spinedit.h"

#include "platform/integertext.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QToolButton>

#include <algorithm>

namespace app {

namespace {

constexpr int StepButtonWidth = 15;

} // namespace

SpinEdit::SpinEdit(qint32 minValue, qint32 maxValue, qint32 value, QWidget *parent)
    : QLineEdit(parent),
      minValue_(minValue),
      maxValue_(maxValue),
      decimalSeparator_(QLocale::system().decimalPoint()),
      up_(new QToolButton(this)),
      down_(new QToolButton(this))
{
    setText(QString::number(value));
    notifiedText_ = text();
    connect(this, &QLineEdit::textChanged, this, [this](const QString &now) {
        if (now == notifiedText_)
            return;
        notifiedText_ = now;
        Q_EMIT changed();
    });

    setTextMargins(0, 0, StepButtonWidth, 0);
    for (QToolButton *button : {up_, down_}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::ArrowCursor);
        button->setAutoRepeat(true);
    }
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    // pressed() comes once at the press and again at every repeat; the text field takes the
    // focus first, so leaving it later clamps the stepped value like a typed one.
    connect(up_, &QToolButton::pressed, this, [this] {
        setFocus(Qt::MouseFocusReason);
        step(1);
    });
    connect(down_, &QToolButton::pressed, this, [this] {
        setFocus(Qt::MouseFocusReason);
        step(-1);
    });
    placeButtons();
}

qint32 SpinEdit::value() const
{
    return platform::readInteger(text()).value_or(minValue_);
}

void SpinEdit::setValue(qint32 value)
{
    setText(QString::number(value));
}

bool SpinEdit::isTypeable(const QString &typed) const
{
    if (typed == decimalSeparator_)
        return true;
    return std::all_of(typed.begin(), typed.end(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-'; });
}

void SpinEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        step(event->key() == Qt::Key_Up ? 1 : -1);
        event->accept();
        return;
    }
    // Only printable characters are filtered; editing keys and shortcuts such as paste pass.
    const QString typed = event->text();
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    const bool printable =
        !typed.isEmpty() && std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.isPrint(); });
    if (printable && !shortcut && !isTypeable(typed)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SpinEdit::inputMethodEvent(QInputMethodEvent *event)
{
    if (event->commitString().isEmpty() || isTypeable(event->commitString())) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent withoutCommit(event->preeditString(), event->attributes());
    QLineEdit::inputMethodEvent(&withoutCommit);
    event->accept();
}

void SpinEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // A context menu is part of editing (its Paste comes next), not leaving the box.
    if (event->reason() != Qt::PopupFocusReason)
        clampOnLeave();
}

void SpinEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    placeButtons();
}

void SpinEdit::step(qint32 direction)
{
    const qint64 next = qint64(value()) + qint64(direction) * Increment;
    setValue(qint32(std::clamp<qint64>(next, minValue_, maxValue_)));
}

void SpinEdit::clampOnLeave()
{
    const std::optional<qint32> read = platform::readInteger(text());
    // A text that is not a number already counts as MinValue; it must not go on showing
    // something else once the box is left.
    if (!read)
        setValue(minValue_);
    else if (*read < minValue_)
        setValue(minValue_);
    else if (*read > maxValue_)
        setValue(maxValue_);
}

void SpinEdit::placeButtons()
{
    const int frame = 2;
    const int x = width() - frame - StepButtonWidth;
    const int inner = std::max(0, height() - 2 * frame);
    const int upper = inner / 2;
    up_->setGeometry(x, frame, StepButtonWidth, upper);
    down_->setGeometry(x, frame + upper, StepButtonWidth, inner - upper);
}

} // namespace app
