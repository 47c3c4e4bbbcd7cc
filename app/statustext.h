#pragma once

#include <QLabel>

namespace app {

// One text of the status bar. A text longer than the room it gets is shortened with "…" (the
// whole text is its tool tip), so a long warning never widens the window. A warning is drawn
// in the warning colour and can be clicked.
class StatusText : public QLabel {
    Q_OBJECT
public:
    explicit StatusText(QWidget *parent = nullptr);

    // Shows text; an empty text hides the widget.
    void showText(const QString &text);
    // Shows text as a warning; clickHint is added to the tool tip.
    void showWarning(const QString &text, const QString &clickHint);
    bool isWarning() const { return warning_; }
    // Kept whole: a text that is no warning is never shortened; the other texts of the bar give
    // way to it. A warning is still shortened, so that it never widens the window.
    void setKeptWhole(bool whole);
    // The text as drawn in the room it has now.
    QString shownText() const;

    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A warning was clicked.
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setWarning(bool warning);

    bool warning_ = false;
    bool keptWhole_ = false;
};

} // namespace app
