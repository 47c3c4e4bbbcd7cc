#include "app/appwindow.h"

#include "app/assignmentdialog.h"
#include "app/eventday.h"
#include "app/handbookdialog.h"
#include "app/lapprotocoldialog.h"
#include "app/minlaptimedialog.h"
#include "app/printing.h"
#include "app/resultsdialog.h"
#include "app/savecommands.h"
#include "documents/fromsettlement.h"
#include "evaluation/laprule.h"
#include "evaluation/summaryreport.h"
#include "output/textfile.h"
#include "platform/regional.h"
#include "sponsoring/workbook.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

namespace app {

namespace {

// How long "Gespeichert: …" stands in the status bar.
constexpr int SavedMessageMs = 5000;

} // namespace

AppWindow::AppWindow(WindowSeams seams, QWidget *parent)
    : QMainWindow(parent),
      form_(new TForm1(seams, this)),
      ownDocumentTexts_(seams.documentTexts ? nullptr : std::make_unique<DialogDocumentTextsPrompt>(this)),
      documentTexts_(seams.documentTexts ? seams.documentTexts : ownDocumentTexts_.get()),
      print_(seams.print),
      printResults_(seams.printResults),
      listDialog_(FilePrompt::Mode::Open, form_->filePrompt()),
      settlementDialog_(FilePrompt::Mode::Save, form_->filePrompt()),
      folderDialog_(FilePrompt::Mode::Folder, form_->filePrompt()),
      pdfDialog_(FilePrompt::Mode::Save, form_->filePrompt()),
      protocolSaveDialog_(FilePrompt::Mode::Save, form_->filePrompt()),
      statementDialog_(FilePrompt::Mode::Open, form_->filePrompt(), QStringLiteral("Kontoauszug einlesen"))
{
    if (!print_)
        print_ = [this](const QStringList &lines, const QString &title) {
            PrintTextLines(this, lines, title, form_->errorDisplay());
        };
    if (!printResults_)
        printResults_ = [this](const ResultsPrintout &printout) {
            PrintResults(this, printout, form_->errorDisplay());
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

    paymentsMenu_ = menuBar()->addMenu(QStringLiteral("&Zahlungen"));
    addCommand(paymentsMenu_, QStringLiteral("&Kontoauszug einlesen…"), &AppWindow::readBankStatements);
    addCommand(paymentsMenu_, QStringLiteral("&Zahlungen…"), &AppWindow::showPayments);
    addCommand(paymentsMenu_, QStringLiteral("Zahlungs&erinnerungen als PDF speichern…"), &AppWindow::saveReminders);

    helpMenu_ = menuBar()->addMenu(QStringLiteral("&Hilfe"));
    addCommand(helpMenu_, QStringLiteral("&Handbuch"), &AppWindow::showHandbook, QKeySequence(Qt::Key_F1));
    addCommand(helpMenu_, QStringLiteral("Über Auswertung &Sponsorenlauf…"), &AppWindow::showAbout);

    status_ = new QLabel(this);
    status_->setTextFormat(Qt::PlainText);
    figures_ = new StatusText(this);
    figures_->setObjectName(QStringLiteral("figures"));
    findings_ = new StatusText(this);
    findings_->setObjectName(QStringLiteral("findings"));
    statusBar()->addWidget(status_);
    statusBar()->addWidget(figures_, 1);
    statusBar()->addWidget(findings_, 1);
    statusBar()->setSizeGripEnabled(true);
    connect(figures_, &StatusText::clicked, this, &AppWindow::chooseMinLapTime);

    events_ = std::make_unique<EventController>(*this, fileMenu_);
    // The figures and findings come from the event's session.
    updateStatus();
    documentTexts_ = events_->documentTexts(documentTexts_);
    eventDay_ = new EventDay(*this);

    connect(form_, &TForm1::lapsChanged, this, [this] {
        figuresStale_ = true;
        refreshViews();
        // Evaluating a large event takes a moment: the listing shows first, and several files
        // chosen at once are evaluated once.
        if (!statusPending_) {
            statusPending_ = true;
            QTimer::singleShot(0, this, &AppWindow::updateStatus);
        }
    });
    connect(form_->Mindestzeit, &SpinEdit::changed, this, [this] {
        refreshViews();
        updateStatus();
    });
    connect(form_, &TForm1::saved, this, [this](const QString &path) { reportSaved({path}); });

    // The client area starts at its designed size, below the menu bar and above the status bar.
    resize(TForm1::DesignedClientWidth,
           TForm1::DesignedClientHeight + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    form_->Add->setFocus(Qt::OtherFocusReason);
}

AppWindow::~AppWindow() = default;

void AppWindow::closeEvent(QCloseEvent *event)
{
    if (events_->mayClose())
        event->accept();
    else
        event->ignore();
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
    for (QMenu *menu : {fileMenu_, evaluationMenu_, paymentsMenu_, helpMenu_})
        for (QAction *a : menu->actions())
            if (a->text().remove(u'&') == text)
                return a;
    return nullptr;
}

void AppWindow::loadParticipantList()
{
    listDialog_.setTitle(QStringLiteral("Teilnehmerliste laden"));
    listDialog_.setInitialDir(OpenStartFolder());
    if (!listDialog_.execute())
        return;
    RememberOpenFolder(listDialog_.fileName());
    loadParticipantListFrom(listDialog_.fileName());
}

void AppWindow::loadSponsorList()
{
    listDialog_.setTitle(QStringLiteral("Sponsorenliste laden"));
    listDialog_.setInitialDir(OpenStartFolder());
    if (!listDialog_.execute())
        return;
    RememberOpenFolder(listDialog_.fileName());
    loadSponsorListFrom(listDialog_.fileName());
}

void AppWindow::loadParticipantListFrom(const QString &path)
{
    handle([this, &path] {
        // Taken whole or not at all: a refused list leaves the one loaded before.
        participants_ = events_->readParticipantList(path);
        refreshViews();
        updateStatus();
    });
}

void AppWindow::loadSponsorListFrom(const QString &path)
{
    handle([this, &path] {
        sponsors_ = events_->readSponsorList(path);
        refreshViews();
        updateStatus();
    });
}

void AppWindow::setLists(std::optional<sponsoring::ParticipantList> participants,
                         std::optional<sponsoring::SponsorList> sponsors)
{
    participants_ = std::move(participants);
    sponsors_ = std::move(sponsors);
    updateStatus();
    refreshViews();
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

bool AppWindow::confirmDespiteMinimumWarning()
{
    const std::optional<evaluation::LapFigures> figures = currentFigures();
    if (!figures || !evaluation::WarnsAboutMinimum(*figures))
        return true;
    return form_->questions().confirm(evaluation::MinimumQuestionText(*figures));
}

void AppWindow::reportSaved(const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths)
        names.append(QFileInfo(path).fileName());
    statusBar()->showMessage(QStringLiteral("Gespeichert: ") + names.join(QStringLiteral(", ")), SavedMessageMs);
}

void AppWindow::saveSettlement()
{
    handle([this] {
        const sponsoring::Settlement settlement = settle();
        if (!confirmDespiteMinimumWarning())
            return;
        const QStringList kinds{QStringLiteral("Arbeitsmappe (.xlsx)"),
                                QStringLiteral("CSV-Dateien teilnehmer.csv, sponsoren.csv und klassen.csv in einen "
                                               "Ordner")};
        const std::optional<int> kind = form_->questions().chooseItem(
            QStringLiteral("Abrechnung speichern"), QStringLiteral("Die Abrechnung speichern als:"), kinds);
        if (!kind)
            return;
        if (*kind == 0) {
            if (const std::optional<QString> target = chooseTarget(settlementDialog_, QStringLiteral(".xlsx"))) {
                sponsoring::StageSettlementWorkbook(settlement, *target)->commit();
                reportSaved({*target});
            }
            return;
        }
        if (!folderDialog_.execute())
            return;
        const QDir folder(folderDialog_.fileName());
        QStringList existing;
        QStringList written;
        for (const sponsoring::NamedBytes &file : sponsoring::EncodeSettlementCsv(settlement)) {
            written.append(folder.filePath(file.fileName));
            if (QFileInfo::exists(folder.filePath(file.fileName)))
                existing.append(file.fileName);
        }
        if (!existing.isEmpty()
            && !form_->questions().confirm(QStringLiteral("Im Ordner \"%1\" gibt es bereits %2. Ersetzen?")
                                               .arg(folder.absolutePath(), existing.join(QStringLiteral(", ")))))
            return;
        // All three or none.
        auto staged = sponsoring::StageSettlementCsv(settlement, folder.path());
        for (auto &file : staged)
            file->commit();
        reportSaved(written);
    });
}

void AppWindow::saveCertificates()
{
    savePdf(pdfDialog_, PdfKind::Certificates);
}

void AppWindow::saveLetters()
{
    savePdf(pdfDialog_, PdfKind::Letters);
}

void AppWindow::saveReminders()
{
    savePdf(pdfDialog_, PdfKind::Reminders);
}

void AppWindow::savePdf(FileDialog &dialog, PdfKind kind)
{
    handle([this, &dialog, kind] {
        const sponsoring::Settlement settlement = settle();
        // The letters of an event carry the sponsors' references; reminders exist only there.
        std::optional<payments::Ledger> ledger;
        if (kind == PdfKind::Reminders || (kind == PdfKind::Letters && !events_->eventPath().isEmpty()))
            ledger = currentLedger();
        const std::vector<documents::CertificateEntry> entries = kind == PdfKind::Certificates
            ? documents::CertificateEntries(settlement, sponsors_.has_value())
            : std::vector<documents::CertificateEntry>();
        // Nothing to print is said before any texts are asked for; the renderers say the same.
        if (kind == PdfKind::Letters && documents::SponsorLetters(settlement).empty())
            throw platform::AppError(
                QStringLiteral("Keine Sponsorenbriefe: Die Sponsorenliste enthält keine Zusagen."));
        if (kind == PdfKind::Reminders
            && std::none_of(ledger->sponsors().begin(), ledger->sponsors().end(),
                            [](const payments::SponsorAccount &account) {
                                return account.status == payments::PaymentStatus::Open
                                    || account.status == payments::PaymentStatus::Partial;
                            }))
            throw platform::AppError(
                QStringLiteral("Keine Zahlungserinnerungen: Kein Sponsor hat einen offenen Betrag."));
        if (kind == PdfKind::Certificates
            && std::none_of(entries.begin(), entries.end(),
                            [](const documents::CertificateEntry &e) { return e.countedLaps > 0; }))
            throw platform::AppError(QStringLiteral("Keine Urkunden: Niemand hat eine gezählte Runde."));
        if (!confirmDespiteMinimumWarning())
            return;
        const std::optional<documents::DocumentTexts> texts = documentTexts_->ask();
        if (!texts)
            return;
        // Rendered before the name is asked for, so a rendering error comes before the dialog.
        QByteArray pdf;
        switch (kind) {
        case PdfKind::Certificates:
            pdf = documents::RenderCertificates(entries, *texts);
            break;
        case PdfKind::Letters:
            pdf = documents::RenderSponsorLetters(ledger ? documents::EventSponsorLetters(settlement, *ledger, *texts)
                                                         : documents::SponsorLetters(settlement),
                                                  *texts);
            break;
        case PdfKind::Reminders:
            pdf = documents::RenderPaymentReminders(documents::PaymentReminders(settlement, *ledger, *texts), *texts);
            break;
        }
        if (const std::optional<QString> target = chooseTarget(dialog, QStringLiteral(".pdf"))) {
            output::SaveBytes(pdf, *target);
            reportSaved({*target});
        }
    });
}

void AppWindow::printOutput()
{
    handle([this] {
        const std::optional<int> which = form_->questions().chooseItem(
            QStringLiteral("Drucken"), QStringLiteral("Was soll gedruckt werden?"),
            {QStringLiteral("Zusammenfassung"), QStringLiteral("Rundendaten"), QStringLiteral("Ergebnisse")});
        if (!which)
            return;
        if (*which == 1) {
            print_(form_->listing(), QStringLiteral("Rundendaten"));
            return;
        }
        if (*which == 2) {
            printResults();
            return;
        }
        EvaluateLocated(form_->state());
        print_(evaluation::BuildSummaryReport(form_->state()), QStringLiteral("Zusammenfassung"));
    });
}

void AppWindow::printResults()
{
    const sponsoring::Settlement settlement = settle();
    const std::optional<documents::DocumentTexts> texts = documentTexts_->ask();
    if (!texts)
        return;
    ResultsPrintout printout;
    printout.title = texts->title;
    printout.date = texts->date;
    printout.minLapSeconds = form_->state().MinLapSeconds;
    // As the dialog shows them when it is open (it follows the laps, so it is current), else
    // every participant by number.
    if (results_) {
        printout.rows = results_->shownRows();
        printout.totals = results_->totalsText();
    } else {
        printout.rows = settlement.participants;
        const sponsoring::ClassResult &total = settlement.total();
        printout.totals = ResultsTotalsText(qint64(settlement.participants.size()), total.laps,
                                            settlement.uncountedLaps, total.amount);
    }
    printResults_(printout);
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
        results_->setSettlement(settlement, currentFindings().unlistedWithLaps);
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
            protocol_->setNames(participantNames());
            connect(protocol_, &LapProtocolDialog::saved, this, [this](const QString &path) { reportSaved({path}); });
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

payments::Ledger AppWindow::currentLedger()
{
    events_->requireEventForPayments();
    return events_->ledger(settle());
}

void AppWindow::readBankStatements()
{
    handle([this] {
        events_->requireEventForPayments();
        statementDialog_.setInitialDir(OpenStartFolder());
        const QStringList paths = statementDialog_.executeMany();
        if (paths.isEmpty())
            return;
        RememberOpenFolder(paths.front());
        readBankStatementsFrom(paths);
    });
}

void AppWindow::readBankStatementsFrom(const QStringList &paths)
{
    handle([this, &paths] {
        const EventController::StatementsRead read = events_->readStatements(paths);
        statusBar()->showMessage(
            QStringLiteral("%1 %2 eingelesen, %3 %4")
                .arg(read.statements)
                .arg(read.statements == 1 ? QStringLiteral("Kontoauszug") : QStringLiteral("Kontoauszüge"))
                .arg(read.newBookings)
                .arg(read.newBookings == 1 ? QStringLiteral("neue Buchung") : QStringLiteral("neue Buchungen")),
            SavedMessageMs);
        refreshViews();
    });
}

void AppWindow::showPayments()
{
    handle([this] {
        const payments::Ledger ledger = currentLedger();
        if (!payments_) {
            payments_ = new PaymentsDialog(this);
            payments_->setAttribute(Qt::WA_DeleteOnClose);
            connect(payments_, &PaymentsDialog::bookingActivated, this, &AppWindow::editAssignment);
        }
        payments_->setLedger(ledger);
        payments_->show();
        payments_->raise();
        payments_->activateWindow();
    });
}

void AppWindow::editAssignment(std::size_t booking)
{
    handle([this, booking] {
        const payments::Ledger ledger = currentLedger();
        if (booking >= ledger.bookings().size())
            return;
        AssignmentDialog dialog(ledger, booking, payments_ ? static_cast<QWidget *>(payments_) : this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        if (dialog.outcome() == AssignmentDialog::Outcome::Unassign)
            unassignBooking(booking);
        else
            assignBooking(booking, dialog.shares());
    });
}

void AppWindow::assignBooking(std::size_t booking, const std::vector<payments::Share> &shares)
{
    handle([this, booking, &shares] {
        payments::Ledger ledger = currentLedger();
        // The ledger checks the shares against the booking and the list before anything is stored.
        ledger.assign(booking, shares);
        const payments::EventBooking &entry = ledger.bookings().at(booking).entry;
        events_->setAssignment(entry.key, entry.occurrence, shares);
        if (payments_)
            payments_->setLedger(currentLedger());
    });
}

void AppWindow::unassignBooking(std::size_t booking)
{
    handle([this, booking] {
        const payments::Ledger ledger = currentLedger();
        const payments::EventBooking &entry = ledger.bookings().at(booking).entry;
        events_->setAssignment(entry.key, entry.occurrence, {});
        if (payments_)
            payments_->setLedger(currentLedger());
    });
}

void AppWindow::refreshViews()
{
    eventDay_->refresh();
    // The views follow every change; an invalid time text is said in each of them rather than
    // in a box per view and change (the import that brought it has warned already).
    if (protocol_) {
        protocol_->setNames(participantNames());
        protocol_->refresh();
    }
    if (results_) {
        try {
            results_->setSettlement(settle(), currentFindings().unlistedWithLaps);
        } catch (const platform::AppError &error) {
            results_->showUnavailable(UnavailableText(error));
        }
    }
    if (payments_) {
        try {
            payments_->setLedger(currentLedger());
        } catch (const platform::AppError &error) {
            payments_->showUnavailable(UnavailableText(error));
        }
    }
}

std::optional<evaluation::LapFigures> AppWindow::currentFigures()
{
    const laps::LapState &state = form_->state();
    if (state.TotalLaps == 0)
        return std::nullopt;
    const qint32 minimum = state.MinLapSeconds;
    if (!figuresStale_ && figuresMinimum_ == minimum)
        return figuresNow_;
    figuresStale_ = false;
    figuresMinimum_ = minimum;
    figuresError_.clear();
    session::EventSession &session = events_->session();
    // The spin boxes hold the settings in effect; the event controller has written them.
    session.restoreSettings(minimum, state.ColumnsPerLine);
    laps::ByParticipant<qint32> recorded;
    for (int n = 1; n <= laps::MaxParticipants; ++n)
        recorded[n] = state.ParticipantTable[n].LapCount;
    session.setRecordedLaps(recorded);
    try {
        // The summary's evaluation, without writing the state's CountedLaps.
        session.setCountedLaps(minimum,
                               evaluation::CountLaps(state, minimum, platform::RegionalSettings::fromSystem()));
    } catch (platform::TimeTextError &error) {
        AddTimeTextPosition(state, error);
        figuresError_ = UnavailableText(error);
    } catch (const platform::AppError &error) {
        figuresError_ = UnavailableText(error);
    }
    if (!figuresError_.isEmpty())
        session.setEvaluationFailed(figuresError_);
    figuresNow_ = session.figures();
    return figuresNow_;
}

sponsoring::ListFindings AppWindow::currentFindings() const
{
    const laps::LapState &state = form_->state();
    session::EventSession &session = events_->session();
    // Only the laps recorded: the counts of the last evaluation stay while the laps do.
    if (session.recordedTotal() != state.TotalLaps || figuresStale_) {
        laps::ByParticipant<qint32> recorded;
        for (int n = 1; n <= laps::MaxParticipants; ++n)
            recorded[n] = state.ParticipantTable[n].LapCount;
        session.setRecordedLaps(recorded);
    }
    return session.findings();
}

laps::ByParticipant<QString> AppWindow::participantNames() const
{
    laps::ByParticipant<QString> names;
    if (!participants_)
        return names;
    for (const sponsoring::Participant &p : participants_->participants) {
        if (p.number < 1 || p.number > laps::MaxParticipants)
            continue;
        const QString first = p.firstName.trimmed();
        const QString last = p.name.trimmed();
        names[p.number] = first.isEmpty() || last.isEmpty() ? first + last : first + u' ' + last;
    }
    return names;
}

void AppWindow::updateStatus()
{
    statusPending_ = false;
    status_->setText(sponsoring::LoadedListsText(participants_, sponsors_));
    const std::optional<evaluation::LapFigures> figures = currentFigures();
    if (figures && evaluation::WarnsAboutMinimum(*figures))
        figures_->showWarning(evaluation::MinimumWarningText(*figures),
                              QStringLiteral("Klicken öffnet \"Mindestrundenzeit wählen\"."));
    else if (figures)
        figures_->showText(evaluation::LapFiguresText(*figures));
    else
        figures_->showText(form_->state().TotalLaps > 0 ? figuresError_ : QString());
    const sponsoring::ListFindings findings = currentFindings();
    QStringList texts;
    for (const QString &text :
         {sponsoring::UnlistedNumbersText(findings), sponsoring::PledgesWithoutLapsText(findings)})
        if (!text.isEmpty())
            texts.append(text);
    findings_->showText(texts.join(QStringLiteral("; ")));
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
                                   "Abrechnung der Sponsoren, Urkunden und Sponsorenbriefe, Zahlungseingänge und "
                                   "Zahlungserinnerungen.\n\n"
                                   "Lizenz: GNU General Public License, Version 3 oder neuer (GPL-3.0-or-later)")
                        .arg(QStringLiteral(SPONSORENLAUF_VERSION)),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace app
