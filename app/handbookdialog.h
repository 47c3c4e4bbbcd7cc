#pragma once

#include <QDialog>

class QTextBrowser;

namespace app {

// "Hilfe → Handbuch": the German handbook for organisers, with its pictures, compiled into the
// program so it shows wherever the program runs from.
class HandbookDialog : public QDialog {
    Q_OBJECT
public:
    explicit HandbookDialog(QWidget *parent = nullptr);
    QTextBrowser *browser() const { return browser_; }

    // Where the handbook's text lies among the program's resources.
    static QString sourcePath();

private:
    QTextBrowser *browser_;
};

} // namespace app
