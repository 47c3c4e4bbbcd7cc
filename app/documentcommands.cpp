// The commands that write documents and tables: the settlement, certificates, letters,
// reminders and printing, and how their target is chosen.
#include "app/appwindow.h"

#include "app/handentrydialog.h"
#include "app/printing.h"
#include "app/resultsdialog.h"
#include "app/savecommands.h"
#include "documents/certificates.h"
#include "documents/letters.h"
#include "documents/receipts.h"
#include "evaluation/laprule.h"
#include "evaluation/summaryreport.h"
#include "output/inputguard.h"
#include "output/textfile.h"
#include "payments/paymenttables.h"
#include "sponsoring/workbook.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace app {

// The paths no save may write to. chooseTarget and saveTables both test their targets against this
// list, so a new kind of input file has to be added here to be protected.
QStringList AppWindow::inputFiles() const
{
    QStringList paths;
    for (const laps::ImportedLapFile &file : form_->state().ImportedFiles)
        // The laps typed by hand live in the event only; a file of that name is none of them.
        if (file.path != HandEntryFile::fileName())
            paths.append(file.path);
    if (const std::optional<sponsoring::ParticipantList> &participants = participantList())
        paths.append(participants->path);
    if (const std::optional<sponsoring::SponsorList> &sponsors = sponsorList())
        paths.append(sponsors->path);
    for (const event::StoredFile &statement : events_->statementFiles())
        paths.append(statement.path);
    if (!events_->eventPath().isEmpty())
        paths.append(events_->eventPath());
    return paths;
}

// Gives the path to write to, or nothing when the user cancels the dialog or declines to replace a
// file. Callers treat both alike and end without a message.
std::optional<QString> AppWindow::chooseTarget(FileDialog &dialog, const QString &suffix)
{
    if (!dialog.execute())
        return std::nullopt;
    QString target = dialog.fileName();
    // The suffix is completed before the checks, so that they see the name really written: "lauf"
    // becomes "lauf.pdf" and an existing "lauf.pdf" is noticed, while "Lauf.PDF" stays as it is.
    if (!target.endsWith(suffix, Qt::CaseInsensitive))
        target += suffix;
    // Input files are refused before the replace question, so nobody is asked to confirm a
    // replacement that is not allowed.
    output::RefuseOverwritingInput(target, inputFiles());
    if (QFileInfo::exists(target) && !form_->questions().confirm(ReplaceQuestion(target)))
        return std::nullopt;
    return target;
}

// True means go on. That is also the answer when there are no figures or they give no warning, so
// the question appears only when there is something to warn about.
bool AppWindow::confirmDespiteMinimumWarning()
{
    const std::optional<evaluation::LapFigures> figures = currentFigures();
    if (!figures || !evaluation::WarnsAboutMinimum(*figures))
        return true;
    return form_->questions().confirm(evaluation::MinimumQuestionText(*figures));
}

void AppWindow::saveSettlement()
{
    handle([this] {
        const sponsoring::Settlement settlement = settle();
        if (!confirmDespiteMinimumWarning())
            return;
        // The writers hold the settlement by reference. That works because saveTables calls them
        // before it returns, while the settlement is still alive in this handler.
        saveTables(
            QStringLiteral("Abrechnung speichern"), QStringLiteral("Die Abrechnung speichern als:"),
            QStringLiteral("CSV-Dateien teilnehmer.csv, sponsoren.csv und klassen.csv in einen Ordner"),
            {[&settlement](const QString &target) { return sponsoring::StageSettlementWorkbook(settlement, target); },
             [&settlement] { return sponsoring::EncodeSettlementCsv(settlement); },
             [&settlement](const QString &folder) { return sponsoring::StageSettlementCsv(settlement, folder); }});
    });
}

void AppWindow::savePaymentList()
{
    handle([this] {
        const payments::Ledger ledger = currentLedger();
        saveTables(QStringLiteral("Zahlungsliste speichern"), QStringLiteral("Die Zahlungsliste speichern als:"),
                   QStringLiteral("CSV-Dateien zahlungen.csv und buchungen.csv in einen Ordner"),
                   {[&ledger](const QString &target) { return payments::StagePaymentsWorkbook(ledger, target); },
                    [&ledger] { return payments::EncodePaymentsCsv(ledger); },
                    [&ledger](const QString &folder) { return payments::StagePaymentsCsv(ledger, folder); }});
    });
}

// Shared by the settlement and the payment list, which differ only in their texts and writers. The
// user picks the kind first; the workbook then goes to one chosen file, the CSV tables under fixed
// names into a chosen folder.
void AppWindow::saveTables(const QString &title, const QString &label, const QString &csvKind,
                           const TableWriters &writers)
{
    // The position counts: index 0 is the workbook below, anything else is CSV.
    const QStringList kinds{QStringLiteral("Arbeitsmappe (.xlsx)"), csvKind};
    const std::optional<int> kind = form_->questions().chooseItem(title, label, kinds);
    if (!kind)
        return;
    if (*kind == 0) {
        if (const std::optional<QString> target = chooseTarget(settlementDialog_, QStringLiteral(".xlsx"))) {
            writers.workbook(*target)->commit();
            reportSaved({*target});
        }
        return;
    }
    if (!folderDialog_.execute())
        return;
    const QDir folder(folderDialog_.fileName());
    QStringList existing;
    QStringList written;
    const QStringList inputs = inputFiles();
    // The tables are encoded here to learn their names, before anything is written. One pass
    // checks every target and gathers the full paths for the final report and the bare names for
    // the question.
    for (const sponsoring::NamedBytes &file : writers.csvFiles()) {
        output::RefuseOverwritingInput(folder.filePath(file.fileName), inputs);
        written.append(folder.filePath(file.fileName));
        if (QFileInfo::exists(folder.filePath(file.fileName)))
            existing.append(file.fileName);
    }
    // One question covers all files: if sponsoren.csv and klassen.csv are there but teilnehmer.csv
    // is not, it names just those two. Declining leaves the folder as it was.
    if (!existing.isEmpty()
        && !form_->questions().confirm(QStringLiteral("Im Ordner \"%1\" gibt es bereits %2. Ersetzen?")
                                           .arg(folder.absolutePath(), existing.join(QStringLiteral(", ")))))
        return;
    // Every file is written whole before the first one is moved into place.
    auto staged = writers.stageCsv(folder.path());
    for (auto &file : staged)
        file->commit();
    reportSaved(written);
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

// Takes the three PDF kinds through the same steps: settle, check that there is something to
// print, ask about the minimum, ask for the texts, render, choose the target, save. Cancelling at
// any question ends it with no file written.
void AppWindow::savePdf(FileDialog &dialog, PdfKind kind)
{
    handle([this, &dialog, kind] {
        const sponsoring::Settlement settlement = settle();
        const session::EventSession &session = events_->session();
        // Reminders exist only in an event; the letters of one carry the sponsors' references.
        std::optional<payments::Ledger> ledger;
        // Letters outside an event go on without a ledger; reminders fetch one in every case,
        // which is why the check below may dereference it.
        if (kind == PdfKind::Reminders || (kind == PdfKind::Letters && session.isEvent()))
            ledger = currentLedger();
        const std::vector<documents::CertificateEntry> entries = kind == PdfKind::Certificates
            ? session.certificateEntries(settlement)
            : std::vector<documents::CertificateEntry>();
        // Nothing to print is said before any texts are asked for; the renderers say the same.
        if (kind == PdfKind::Letters && settlement.pledges.empty())
            throw platform::AppError(
                QStringLiteral("Keine Sponsorenbriefe: Die Sponsorenliste enthält keine Zusagen."));
        // One sponsor who is open or partly paid is enough to go on.
        if (kind == PdfKind::Reminders
            && std::none_of(ledger->sponsors().begin(), ledger->sponsors().end(),
                            [](const payments::SponsorAccount &account) {
                                return account.status == payments::PaymentStatus::Open
                                    || account.status == payments::PaymentStatus::Partial;
                            }))
            throw platform::AppError(
                QStringLiteral("Keine Zahlungserinnerungen: Kein Sponsor hat einen offenen Betrag."));
        // A single participant with a counted lap is enough; entries with 0 laps alone do not make
        // a document.
        if (kind == PdfKind::Certificates
            && std::none_of(entries.begin(), entries.end(),
                            [](const documents::CertificateEntry &e) { return e.countedLaps > 0; }))
            throw platform::AppError(QStringLiteral("Keine Urkunden: Niemand hat eine gezählte Runde."));
        if (!confirmDespiteMinimumWarning())
            return;
        std::optional<documents::DocumentTexts> texts = documentTexts_->ask();
        if (!texts)
            return;
        if (kind == PdfKind::Letters) {
            // The club's data as just accepted, else as the event holds it (as the batch tool reads it).
            const payments::ReceiptSettings receipts = texts->receipts ? *texts->receipts : events_->receiptSettings();
            // The note is added to the texts of letters only, and before rendering, since the
            // renderer gets it through the texts.
            if (receipts.simplifiedNote)
                texts->donationNote = documents::SimplifiedDonationNote(receipts);
        }
        // Rendered before the name is asked for, so a rendering error comes before the dialog.
        const payments::Ledger *known = ledger ? &*ledger : nullptr;
        QByteArray pdf;
        switch (kind) {
        case PdfKind::Certificates:
            pdf = documents::RenderCertificates(entries, *texts);
            break;
        case PdfKind::Letters:
            pdf = documents::RenderSponsorLetters(session.letters(settlement, *texts, known), *texts);
            break;
        case PdfKind::Reminders:
            pdf = documents::RenderPaymentReminders(session.reminders(settlement, *texts, known), *texts);
            break;
        }
        // If no target is chosen, the rendered bytes are simply dropped.
        if (const std::optional<QString> target = chooseTarget(dialog, QStringLiteral(".pdf"))) {
            output::SaveBytes(pdf, *target);
            reportSaved({*target});
        }
    });
}

// The numbers compared below are positions in the list offered here: 0 summary, 1 lap data, 2
// results. Reordering the list means changing the comparisons too.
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
        // The summary is built from the form's state, so that state is evaluated first; otherwise
        // the report could show figures from before the latest change.
        EvaluateLocated(form_->state());
        print_(evaluation::BuildSummaryReport(form_->state()), QStringLiteral("Zusammenfassung"));
    });
}

// Has no handle block of its own; from printOutput it runs inside the one there. Cancelling the
// texts prints nothing.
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
        // Rows and totals come from the same source in either branch, so that the totals line
        // belongs to the rows printed above it.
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

} // namespace app
