#pragma once

#include <QLineEdit>
#include <QString>
#include <QStringView>

#include <optional>

class QToolButton;

namespace app {

// A one-line number box with up and down step buttons at its right edge. The text may hold
// anything (pasting is not filtered); its value is then MinValue. Values outside the range
// are allowed while editing and clamped when the focus leaves.
class SpinEdit : public QLineEdit {
    Q_OBJECT
public:
    SpinEdit(qint32 minValue, qint32 maxValue, qint32 value, QWidget *parent = nullptr);

    qint32 minValue() const { return minValue_; }
    qint32 maxValue() const { return maxValue_; }
    // The text read by platform::readInteger, MinValue when it is not a number; never clamped.
    qint32 value() const;
    void setValue(qint32 value);

    // The decimal separator that typing accepts; the system's at construction.
    void setDecimalSeparator(const QString &separator) { decimalSeparator_ = separator; }

    QToolButton *upButton() const { return up_; }
    QToolButton *downButton() const { return down_; }

Q_SIGNALS:
    // Once after every change of the text, however it came; never for the same text again.
    void changed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool isTypeable(const QString &typed) const;
    void step(qint32 direction);
    void clampOnLeave();
    void placeButtons();

    qint32 minValue_;
    qint32 maxValue_;
    static constexpr qint32 Increment = 1; // what one press of an arrow adds
    QString decimalSeparator_;
    QString notifiedText_;
    QToolButton *up_;
    QToolButton *down_;
};

} // namespace app
