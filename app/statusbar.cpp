// The status bar: what is loaded, the figures of the evaluation or its warning, the list
// findings, and short confirmations.
#include "app/appwindow.h"

#include "session/notices.h"
#include "sponsoring/lists.h"

#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>

namespace app {

void AppWindow::buildStatusBar()
{
    status_ = new QLabel(this);
    status_->setTextFormat(Qt::PlainText);
    figures_ = new StatusText(this);
    figures_->setObjectName(QStringLiteral("figures"));
    // The figures are what the bar is for; the list findings give way to them (whole in their
    // tool tip).
    figures_->setKeptWhole(true);
    findings_ = new StatusText(this);
    findings_->setObjectName(QStringLiteral("findings"));
    statusBar()->addWidget(status_);
    statusBar()->addWidget(figures_, 1);
    statusBar()->addWidget(findings_, 1);
    statusBar()->setSizeGripEnabled(true);
    connect(figures_, &StatusText::clicked, this, &AppWindow::chooseMinLapTime);
}

void AppWindow::reportSaved(const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths)
        names.append(QFileInfo(path).fileName());
    statusBar()->showMessage(QStringLiteral("Gespeichert: ") + names.join(QStringLiteral(", ")), SavedMessageMs);
}

void AppWindow::updateStatus()
{
    statusPending_ = false;
    status_->setText(sponsoring::LoadedListsText(participantList(), sponsorList()));
    // Both bring the session's laps and counts up to date; the texts are the session's notices,
    // which the batch tool prints as its warnings.
    currentFigures();
    currentFindings();
    const session::Notices notices = events_->session().notices();
    if (!notices.minimumWarning.isEmpty())
        figures_->showWarning(notices.figuresText(), QStringLiteral("Klicken öffnet \"Mindestrundenzeit wählen\"."));
    else if (notices.figures)
        figures_->showText(notices.figuresText());
    else
        figures_->showText(form_->state().TotalLaps > 0 ? figuresError_ : QString());
    findings_->showText(notices.findingsText());
}

} // namespace app
