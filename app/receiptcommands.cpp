// The commands of donation receipts: issuing what is due, cancelling a receipt, writing a stored
// copy again and the register, all on the open event's register as the batch tool keeps it.
#include "app/appwindow.h"

#include "documents/receiptissue.h"
#include "output/textfile.h"
#include "payments/receiptregister.h"
#include "session/receiptrecords.h"
#include "sponsoring/money.h"

#include <QMenu>
#include <QStatusBar>

namespace app {

// Extends the existing payments menu, which has to be built before this is called. The "&" marks
// each entry's keyboard letter.
void AppWindow::addReceiptCommands()
{
    paymentsMenu_->addSeparator();
    addCommand(paymentsMenu_, QStringLiteral("Zu&wendungsbestätigungen als PDF speichern…"), &AppWindow::issueReceipts);
    addCommand(paymentsMenu_, QStringLiteral("Zuwendungsbestätigung &stornieren…"), &AppWindow::cancelReceipt);
    addCommand(paymentsMenu_, QStringLiteral("K&opie speichern…"), &AppWindow::saveReceiptCopy);
    addCommand(paymentsMenu_, QStringLiteral("&Verzeichnis der Zuwendungsbestätigungen speichern…"),
               &AppWindow::saveReceiptRegister);
}

// An empty target makes issueReceiptsTo ask for the file name.
void AppWindow::issueReceipts()
{
    issueReceiptsTo(QString(), QDate::currentDate());
}

// Issues all due receipts as one PDF, either into the given target or, when that is empty, into a
// file the user chooses. The event's register is not touched until the target is known, so giving
// up at the file dialog uses up no receipt number.
void AppWindow::issueReceiptsTo(const QString &givenTarget, const QDate &issueDate)
{
    // The arguments are captured by reference, which requires handle to run the lambda before this
    // function returns.
    handle([this, &givenTarget, &issueDate] {
        events_->requireEventForPayments();
        const payments::Ledger ledger = currentLedger();
        // The club's data is entered on the texts dialog's page; it opens when something is missing.
        if (!payments::MissingReceiptData(events_->receiptSettings()).isEmpty() && !documentTexts_->ask())
            return;
        // One snapshot of the register serves both steps: finding what is due and building the new
        // batch on what was already issued.
        const std::vector<payments::IssuedReceipt> issued = events_->receipts();
        const payments::Certifiable due = session::DueForCertification(events_->session(), ledger, issued);
        // Refusals (club data, the notice's age) come before the name is asked for.
        const documents::IssuedBatch batch =
            documents::IssueDueReceipts(due, issued, events_->receiptSettings(), issueDate);
        // Collected before the empty batch is dealt with, because the warnings are shown whether
        // or not there is something to issue.
        const QStringList warnings = session::ReceiptWarnings(due, batch.withoutAddress);
        // Warnings come first here, as they can explain why nothing is left to certify. No file is
        // asked for.
        if (batch.receipts.empty()) {
            if (!warnings.isEmpty())
                form_->errorDisplay().showWarning(warnings.join(u'\n'), QString());
            form_->errorDisplay().showInformation(payments::NothingToCertifyText());
            return;
        }
        // A target given by the caller is used without asking.
        std::optional<QString> target = givenTarget.isEmpty() ? chooseTarget(receiptDialog_, QStringLiteral(".pdf"))
                                                              : std::optional<QString>(givenTarget);
        if (!target)
            return;
        // Written aside first; recorded before it takes the target's place: one recorded but not
        // written can be written again from its stored copy, one written but not recorded would
        // be issued twice.
        output::StagedFile pdf(batch.pdf, *target);
        events_->addReceipts(batch.receipts);
        // Only now does the PDF appear under its final name. If addReceipts throws, this is not
        // reached and the target is not replaced by a batch the register does not know.
        pdf.commit();
        reportSaved({*target});
        if (!warnings.isEmpty())
            form_->errorDisplay().showWarning(warnings.join(u'\n'), QString());
    });
}

// Lets the user pick a receipt and returns its number, or nothing when cancelled. With validOnly
// the cancelled ones are left out, so a row in the list is not an index into the register; numbers
// is filled in step with items to translate it. With receipts 1 (cancelled), 2 and 3, row 0 stands
// for number 2.
std::optional<QString> AppWindow::chooseReceipt(const QString &title, const QString &question, bool validOnly)
{
    QStringList items;
    QStringList numbers;
    for (const payments::IssuedReceipt &receipt : events_->receipts()) {
        if (validOnly && receipt.cancelled())
            continue;
        numbers.append(receipt.number);
        // Name and amount are filled in by one call, which replaces both places at once, so a "%5"
        // inside a name stays as it is.
        QString item = QStringLiteral("%1 vom %2: %3 %4, %5 €")
                           .arg(receipt.number, payments::ReceiptDate(receipt.issued))
                           .arg(receipt.sponsor)
                           .arg(receipt.name, sponsoring::FormatCents(receipt.total));
        // Reached only when cancelled receipts are listed too, as for a copy.
        if (receipt.cancelled())
            item += QStringLiteral(" (storniert am %1)").arg(payments::ReceiptDate(receipt.cancelledOn));
        items.append(item);
    }
    // An empty choice is reported as an error instead of opening a dialog without entries.
    if (items.isEmpty())
        throw platform::AppError(validOnly
                                     ? QStringLiteral("Die Veranstaltung enthält keine gültige Zuwendungsbestätigung.")
                                     : QStringLiteral("Die Veranstaltung enthält keine Zuwendungsbestätigung."));
    const std::optional<int> chosen = form_->questions().chooseItem(title, question, items);
    if (!chosen)
        return std::nullopt;
    return numbers.at(*chosen);
}

// Asks for the receipt and then for the reason; backing out of either question leaves the register
// as it was.
void AppWindow::cancelReceipt()
{
    handle([this] {
        events_->requireEventForPayments();
        const std::optional<QString> number =
            chooseReceipt(QStringLiteral("Zuwendungsbestätigung stornieren"),
                          QStringLiteral("Welche Zuwendungsbestätigung soll storniert werden?"), true);
        if (!number)
            return;
        const std::optional<QString> reason = form_->questions().askText(
            QStringLiteral("Zuwendungsbestätigung stornieren"),
            QStringLiteral("Grund der Stornierung von Nr. %1 (Pflichtangabe):").arg(*number));
        // Only cancelling ends here. A reason accepted while empty goes on to the check below.
        if (!reason)
            return;
        // Checked as the register checks it (a reason is required), before the event is changed.
        std::vector<payments::IssuedReceipt> issued = events_->receipts();
        // Read once, so that the check and the record carry the same date even around midnight.
        const QDate today = QDate::currentDate();
        // Works on the local copy, whose changed state is not used afterwards; what counts is that
        // a refusal is raised before the event is touched.
        payments::CancelReceipt(issued, *number, *reason, today);
        events_->cancelReceipt(*number, today, reason->trimmed());
        statusBar()->showMessage(QStringLiteral("Zuwendungsbestätigung Nr. %1 storniert").arg(*number), SavedMessageMs);
    });
}

// Offers cancelled receipts as well, since their stored copies remain in the register.
void AppWindow::saveReceiptCopy()
{
    handle([this] {
        events_->requireEventForPayments();
        const std::optional<QString> number = chooseReceipt(
            QStringLiteral("Kopie speichern"), QStringLiteral("Von welcher Zuwendungsbestätigung eine Kopie?"), false);
        if (!number)
            return;
        // Fetched before the file name is asked for, so that a failure here does not come after
        // the user has picked a target.
        const QByteArray pdf = documents::StoredCopy(events_->receipts(), *number);
        if (const std::optional<QString> target = chooseTarget(receiptDialog_, QStringLiteral(".pdf"))) {
            output::SaveBytes(pdf, *target);
            reportSaved({*target});
        }
    });
}

void AppWindow::saveReceiptRegister()
{
    handle([this] {
        events_->requireEventForPayments();
        // Encoded first, as with the copy: the file dialog opens only once there is something to
        // write.
        const QByteArray csv = payments::EncodeReceiptRegister(events_->receipts());
        if (const std::optional<QString> target = chooseTarget(receiptDialog_, QStringLiteral(".csv"))) {
            output::SaveBytes(csv, *target);
            reportSaved({*target});
        }
    });
}

// Reads the companies from the Sponsorenliste of the session; without such a list the set is
// empty.
QSet<int> AppWindow::listedCompanies() const
{
    const session::EventSession &session = events_->session();
    return session.sponsorList() ? payments::CompanySponsors(*session.sponsorList(), session.numberedNames())
                                 : QSet<int>();
}

// Stores the tick first, then refreshes the dialog from the stored settings, so that it shows what
// was kept and not merely what was clicked. Without a payments dialog only the storing happens.
void AppWindow::tickCompany(int sponsor, bool company)
{
    handle([this, sponsor, company] {
        events_->setCompanyTicked(sponsor, company);
        if (payments_)
            payments_->setCompanies(session::TickedCompanies(events_->storedSettings()), listedCompanies());
    });
}

// Works out the held back payments anew from the current ledger and register instead of relying on
// what the dialog shows.
void AppWindow::confirmPayer()
{
    handle([this] {
        const payments::Ledger ledger = currentLedger();
        const payments::Certifiable due = session::DueForCertification(events_->session(), ledger, events_->receipts());
        if (due.payerDiffers.empty())
            throw platform::AppError(
                QStringLiteral("Keine Zahlung wartet auf Bestätigung: bei allen teilt der Zahler ein Wort mit dem "
                               "Namen des Sponsors."));
        QStringList items;
        // One item per held back payment in the same order, so the chosen index serves for both
        // lists. Name, date, amount and payer are filled in by a single call, which leaves any "%"
        // in a payer's text alone.
        for (const payments::HeldBackGift &held : due.payerDiffers)
            items.append(QStringLiteral("%1 %2: %3 %4 € von \"%5\"")
                             .arg(held.sponsor)
                             .arg(held.name, payments::ReceiptDate(held.gift.date),
                                  sponsoring::FormatCents(held.gift.amount), held.gift.payer));
        const std::optional<int> chosen = form_->questions().chooseItem(
            QStringLiteral("Zahler weicht vom Sponsor ab"),
            QStringLiteral("Welche Zahlung ist trotzdem eine Zuwendung des Sponsors?"), items);
        if (!chosen)
            return;
        // The confirmation is tied to the id of the payment, not to its place in this list, which
        // can differ the next time it is computed.
        events_->confirmPayer(due.payerDiffers.at(std::size_t(*chosen)).gift.id);
        statusBar()->showMessage(QStringLiteral("Bestätigt: %1").arg(items.at(*chosen)), SavedMessageMs);
    });
}

} // namespace app
