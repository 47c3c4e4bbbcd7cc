#pragma once

#include "app/mainwindow.h"

#include <QMainWindow>

class QAction;
class QLabel;
class QMenu;

namespace app {

// The program's window: the described client area (TForm1) under a menu bar, with a status bar
// below it. Every menu entry that repeats a button runs the button's handler.
class AppWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit AppWindow(WindowSeams seams = {}, QWidget *parent = nullptr);

    TForm1 &form() { return *form_; }
    QMenu *fileMenu() const { return fileMenu_; }
    QMenu *evaluationMenu() const { return evaluationMenu_; }
    QMenu *helpMenu() const { return helpMenu_; }
    // The entry of a menu by its text, without the "&" marks; nullptr when there is none.
    QAction *action(const QString &text) const;

private:
    QAction *addEntry(QMenu *menu, const QString &text, void (TForm1::*handler)(), const QKeySequence &shortcut = {});
    void showAbout();

    TForm1 *form_;
    QMenu *fileMenu_;
    QMenu *evaluationMenu_;
    QMenu *helpMenu_;
};

} // namespace app
