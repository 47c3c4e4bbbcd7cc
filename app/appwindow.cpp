#include "app/appwindow.h"

#include "app/eventday.h"
#include "app/handbookdialog.h"
#include "app/lapprotocoldialog.h"
#include "app/minlaptimedialog.h"
#include "app/printing.h"
#include "app/resultsdialog.h"
#include "app/savecommands.h"
#include "documents/fromsettlement.h"
#include "evaluation/summaryreport.h"
#include "output/textfile.h"
#include "sponsoring/workbook.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>

namespace app {

AppWindow::AppWindow(WindowSeams seams, QWidget *parent)
    : QMainWindow(parent),
      form_(new TForm1(seams, this)),
      ownDocumentTexts_(seams.documentTexts ? nullptr : std::make_unique<DialogDocumentTextsPrompt>(this)),
      documentTexts_(seams.documentTexts ? seams.documentTexts : ownDocumentTexts_.get()),
      print_(seams.print),
      listDialog_(FilePrompt::Mode::Open, form_->filePrompt()),
      settlementDialog_(FilePrompt::Mode::Save, form_->filePrompt()),
      folderDialog_(FilePrompt::Mode::Folder, form_->filePrompt()),
      pdfDialog_(FilePrompt::Mode::Save, form_->filePrompt()),
      protocolSaveDialog_(FilePrompt::Mode::Save, form_->filePrompt())
{
    if (!print_)
        print_ = [this](const QStringList &lines, const QString &title) {
            PrintTextLines(this, lines, title, form_->errorDisplay());
        };
    setWindowTitle(QStringLiteral("Auswertung Sponsorenlauf"));
    setCentralWidget(form_);

    fileMenu_ = menuBar()->addMenu(QStringLiteral("&Datei"));
    addEntry(fileMenu_, QStringLiteral("Datei &hinzufügen…"), &TForm1::AddClick, QKeySequence(Qt::CTRL | Qt::Key_O));
    addEntry(fileMenu_, QStringLiteral("Datei &entfernen…"), &TForm1::RemoveFileClick);
    addEntry(fileMenu_, QStringLiteral("&Neu beginnen"), &TForm1::RestartClick);
    fileMenu_->addSeparator();
    addCommand(fileMenu_, QStringLiteral("&Teilnehmerliste laden…"), &AppWindow::loadParticipantList);
    addCommand(fileMenu_, QStringLiteral("S&ponsorenliste laden…"), &AppWindow::loadSponsorList);
    fileMenu_->addSeparator();
    addEntry(fileMenu_, QStringLiteral("&Rundendaten speichern…"), &TForm1::AllesSpeichernClick);
    addEntry(fileMenu_, QStringLiteral("&Zusammenfassung speichern…"), &TForm1::ZusammenfassungClick);
    addCommand(fileMenu_, QStringLiteral("&Abrechnung speichern…"), &AppWindow::saveSettlement);
    addCommand(fileMenu_, QStringLiteral("&Urkunden als PDF speichern…"), &AppWindow::saveCertificates);
    addCommand(fileMenu_, QStringLiteral("Sponsoren&briefe als PDF speichern…"), &AppWindow::saveLetters);
    addCommand(fileMenu_, QStringLiteral("&Drucken…"), &AppWindow::printOutput, QKeySequence(Qt::CTRL | Qt::Key_P));
    fileMenu_->addSeparator();
    QAction *quit = fileMenu_->addAction(QStringLiteral("B&eenden"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &QWidget::close);

    evaluationMenu_ = menuBar()->addMenu(QStringLiteral("&Auswertung"));
    addCommand(evaluationMenu_, QStringLiteral("&Ergebnisse…"), &AppWindow::showResults);
    QAction *protocol = evaluationMenu_->addAction(QStringLiteral("&Rundenprotokoll…"));
    connect(protocol, &QAction::triggered, this, [this] { showProtocol(); });
    addCommand(evaluationMenu_, QStringLiteral("&Mindestrundenzeit wählen…"), &AppWindow::chooseMinLapTime);

    helpMenu_ = menuBar()->addMenu(QStringLiteral("&Hilfe"));
    addCommand(helpMenu_, QStringLiteral("&Handbuch"), &AppWindow::showHandbook, QKeySequence(Qt::Key_F1));
    addCommand(helpMenu_, QStringLiteral("Über Auswertung &Sponsorenlauf…"), &AppWindow::showAbout);

    status_ = new QLabel(this);
    status_->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(status_);
    statusBar()->setSizeGripEnabled(true);
    updateStatus();

    eventDay_ = new EventDay(*this);
    connect(form_, &TForm1::lapsChanged, this, &AppWindow::refreshViews);
    connect(form_->Mindestzeit, &SpinEdit::changed, this, &AppWindow::refreshViews);

    // The client area starts at its designed size, below the menu bar and above the status bar.
    resize(TForm1::DesignedClientWidth,
           TForm1::DesignedClientHeight + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    form_->Add->setFocus(Qt::OtherFocusReason);
}

AppWindow::~AppWindow() = default;

QAction *AppWindow::addEntry(QMenu *menu, const QString &text, void (TForm1::*handler)(), const QKeySequence &shortcut)
{
    QAction *action = menu->addAction(text);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    // Handlers catch their own errors; the menu only starts them.
    connect(action, &QAction::triggered, form_, handler);
    return action;
}

QAction *AppWindow::addCommand(QMenu *menu, const QString &text, void (AppWindow::*command)(),
                               const QKeySequence &shortcut)
{
    QAction *action = menu->addAction(text);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, command);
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

void AppWindow::loadParticipantList()
{
    if (listDialog_.execute())
        loadParticipantListFrom(listDialog_.fileName());
}

void AppWindow::loadSponsorList()
{
    if (listDialog_.execute())
        loadSponsorListFrom(listDialog_.fileName());
}

void AppWindow::loadParticipantListFrom(const QString &path)
{
    handle([this, &path] {
        // Taken whole or not at all: a refused list leaves the one loaded before.
        participants_ = sponsoring::LoadParticipantList(path);
        updateStatus();
        refreshViews();
    });
}

void AppWindow::loadSponsorListFrom(const QString &path)
{
    handle([this, &path] {
        sponsors_ = sponsoring::LoadSponsorList(path);
        updateStatus();
        refreshViews();
    });
}

sponsoring::Settlement AppWindow::settle()
{
    EvaluateLocated(form_->state());
    return sponsoring::Settle(participants_.value_or(sponsoring::ParticipantList{}),
                              sponsors_.value_or(sponsoring::SponsorList{}), sponsoring::LapCountsOf(form_->state()));
}

std::optional<QString> AppWindow::chooseTarget(FileDialog &dialog, const QString &suffix)
{
    if (!dialog.execute())
        return std::nullopt;
    QString target = dialog.fileName();
    if (!target.endsWith(suffix, Qt::CaseInsensitive))
        target += suffix;
    if (QFileInfo::exists(target) && !form_->questions().confirm(ReplaceQuestion(target)))
        return std::nullopt;
    return target;
}

void AppWindow::saveSettlement()
{
    handle([this] {
        const sponsoring::Settlement settlement = settle();
        const QStringList kinds{QStringLiteral("Arbeitsmappe (.xlsx)"),
                                QStringLiteral("CSV-Dateien teilnehmer.csv, sponsoren.csv und klassen.csv in einen "
                                               "Ordner")};
        const std::optional<int> kind = form_->questions().chooseItem(
            QStringLiteral("Abrechnung speichern"), QStringLiteral("Die Abrechnung speichern als:"), kinds);
        if (!kind)
            return;
        if (*kind == 0) {
            if (const std::optional<QString> target = chooseTarget(settlementDialog_, QStringLiteral(".xlsx")))
                sponsoring::StageSettlementWorkbook(settlement, *target)->commit();
            return;
        }
        if (!folderDialog_.execute())
            return;
        const QDir folder(folderDialog_.fileName());
        QStringList existing;
        for (const sponsoring::NamedBytes &file : sponsoring::EncodeSettlementCsv(settlement))
            if (QFileInfo::exists(folder.filePath(file.fileName)))
                existing.append(file.fileName);
        if (!existing.isEmpty()
            && !form_->questions().confirm(QStringLiteral("Im Ordner \"%1\" gibt es bereits %2. Ersetzen?")
                                               .arg(folder.absolutePath(), existing.join(QStringLiteral(", ")))))
            return;
        // All three or none.
        auto staged = sponsoring::StageSettlementCsv(settlement, folder.path());
        for (auto &file : staged)
            file->commit();
    });
}

void AppWindow::saveCertificates()
{
    savePdf(pdfDialog_, false);
}

void AppWindow::saveLetters()
{
    savePdf(pdfDialog_, true);
}

void AppWindow::savePdf(FileDialog &dialog, bool letters)
{
    handle([this, &dialog, letters] {
        const sponsoring::Settlement settlement = settle();
        const std::optional<documents::DocumentTexts> texts = documentTexts_->ask();
        if (!texts)
            return;
        // Rendered before the name is asked for: nothing to print is said at once.
        const QByteArray pdf = letters
            ? documents::RenderSponsorLetters(documents::SponsorLetters(settlement), *texts)
            : documents::RenderCertificates(documents::CertificateEntries(settlement, sponsors_.has_value()), *texts);
        if (const std::optional<QString> target = chooseTarget(dialog, QStringLiteral(".pdf")))
            output::SaveBytes(pdf, *target);
    });
}

void AppWindow::printOutput()
{
    handle([this] {
        const std::optional<int> which =
            form_->questions().chooseItem(QStringLiteral("Drucken"), QStringLiteral("Was soll gedruckt werden?"),
                                          {QStringLiteral("Zusammenfassung"), QStringLiteral("Rundendaten")});
        if (!which)
            return;
        if (*which == 1) {
            print_(form_->listing(), QStringLiteral("Rundendaten"));
            return;
        }
        EvaluateLocated(form_->state());
        print_(evaluation::BuildSummaryReport(form_->state()), QStringLiteral("Zusammenfassung"));
    });
}

void AppWindow::showResults()
{
    handle([this] {
        const sponsoring::Settlement settlement = settle();
        if (!results_) {
            results_ = new ResultsDialog(this);
            results_->setAttribute(Qt::WA_DeleteOnClose);
            connect(results_, &ResultsDialog::participantActivated, this, [this](int number) { showProtocol(number); });
        }
        results_->setSettlement(settlement);
        results_->show();
        results_->raise();
        results_->activateWindow();
    });
}

void AppWindow::showProtocol(int number)
{
    handle([this, number] {
        if (!protocol_) {
            const auto chooseName = [this] { return chooseTarget(protocolSaveDialog_, QStringLiteral(".csv")); };
            // Evaluates in its constructor: an invalid time text stops it before it opens.
            protocol_ = new LapProtocolDialog(form_->state(), form_->errorDisplay(), chooseName, this);
            protocol_->setAttribute(Qt::WA_DeleteOnClose);
        } else {
            protocol_->refresh();
        }
        if (number > 0)
            protocol_->showParticipant(number);
        protocol_->show();
        protocol_->raise();
        protocol_->activateWindow();
    });
}

void AppWindow::chooseMinLapTime()
{
    handle([this] {
        // Gathers every gap first: an invalid time text stops it before it opens.
        MinLapTimeDialog dialog(form_->state(), form_->state().MinLapSeconds, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        // Through the spin box, so that everything that follows it sees the new value.
        form_->Mindestzeit->setValue(dialog.chosenSeconds());
    });
}

void AppWindow::refreshViews()
{
    eventDay_->refresh();
    if (protocol_)
        protocol_->refresh();
    if (results_) {
        // The results follow the laps; an invalid time text shows once, in the error box.
        handle([this] { results_->setSettlement(settle()); });
    }
}

void AppWindow::updateStatus()
{
    status_->setText(sponsoring::LoadedListsText(participants_, sponsors_));
}

void AppWindow::showHandbook()
{
    if (!handbook_) {
        handbook_ = new HandbookDialog(this);
        handbook_->setAttribute(Qt::WA_DeleteOnClose);
    }
    handbook_->show();
    handbook_->raise();
    handbook_->activateWindow();
}

void AppWindow::showAbout()
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Über Auswertung Sponsorenlauf"),
                    QStringLiteral("Auswertung Sponsorenlauf %1\n\nWertet die Rundendateien eines Sponsorenlaufs aus: "
                                   "Runden je Teilnehmer, Mindestrundenzeit, Rundendaten und Zusammenfassung, "
                                   "Abrechnung der Sponsoren, Urkunden und Sponsorenbriefe.")
                        .arg(QStringLiteral(SPONSORENLAUF_VERSION)),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace app
