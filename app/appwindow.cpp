#include "app/appwindow.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>

namespace app {

AppWindow::AppWindow(WindowSeams seams, QWidget *parent) : QMainWindow(parent), form_(new TForm1(seams, this))
{
    setWindowTitle(QStringLiteral("Auswertung Sponsorenlauf"));
    setCentralWidget(form_);

    fileMenu_ = menuBar()->addMenu(QStringLiteral("&Datei"));
    addEntry(fileMenu_, QStringLiteral("Datei &hinzufügen…"), &TForm1::AddClick, QKeySequence(Qt::CTRL | Qt::Key_O));
    addEntry(fileMenu_, QStringLiteral("Datei &entfernen…"), &TForm1::RemoveFileClick);
    addEntry(fileMenu_, QStringLiteral("&Neu beginnen"), &TForm1::RestartClick);
    fileMenu_->addSeparator();
    addEntry(fileMenu_, QStringLiteral("&Rundendaten speichern…"), &TForm1::AllesSpeichernClick);
    addEntry(fileMenu_, QStringLiteral("&Zusammenfassung speichern…"), &TForm1::ZusammenfassungClick);
    fileMenu_->addSeparator();
    QAction *quit = fileMenu_->addAction(QStringLiteral("&Beenden"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &QWidget::close);

    evaluationMenu_ = menuBar()->addMenu(QStringLiteral("&Auswertung"));
    helpMenu_ = menuBar()->addMenu(QStringLiteral("&Hilfe"));
    QAction *about = helpMenu_->addAction(QStringLiteral("Über Auswertung &Sponsorenlauf…"));
    connect(about, &QAction::triggered, this, &AppWindow::showAbout);

    statusBar()->setSizeGripEnabled(true);

    // The client area starts at its designed size, below the menu bar and above the status bar.
    resize(TForm1::DesignedClientWidth,
           TForm1::DesignedClientHeight + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    form_->Add->setFocus(Qt::OtherFocusReason);
}

QAction *AppWindow::addEntry(QMenu *menu, const QString &text, void (TForm1::*handler)(), const QKeySequence &shortcut)
{
    QAction *action = menu->addAction(text);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    // Handlers catch their own errors; the menu only starts them.
    connect(action, &QAction::triggered, form_, handler);
    return action;
}

QAction *AppWindow::action(const QString &text) const
{
    for (QMenu *menu : {fileMenu_, evaluationMenu_, helpMenu_})
        for (QAction *a : menu->actions())
            if (a->text().remove(u'&') == text)
                return a;
    return nullptr;
}

void AppWindow::showAbout()
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Über Auswertung Sponsorenlauf"),
                    QStringLiteral("Auswertung Sponsorenlauf %1\n\nWertet die Rundendateien eines Sponsorenlaufs aus: "
                                   "Runden je Teilnehmer, Mindestrundenzeit, Rundendaten und Zusammenfassung.")
                        .arg(QStringLiteral(SPONSORENLAUF_VERSION)),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace app
