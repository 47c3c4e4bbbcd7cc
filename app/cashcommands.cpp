// The commands of the cash box and of taking a statement out again: entering cash, the cash
// lists per class, removing a statement and setting a booking aside.
#include "app/appwindow.h"

#include "documents/cashlists.h"
#include "output/textfile.h"

#include <QMenu>
#include <QStatusBar>

namespace app {

// Appends to paymentsMenu_, which must exist by now; the order of the calls is the order in the
// menu.
void AppWindow::addCashCommands()
{
    paymentsMenu_->addSeparator();
    addCommand(paymentsMenu_, QStringLiteral("&Barzahlung erfassen…"), &AppWindow::enterCashPayments,
               QKeySequence(Qt::CTRL | Qt::Key_E));
    addCommand(paymentsMenu_, QStringLiteral("Kassenliste je Klasse als &PDF speichern…"), &AppWindow::saveCashLists);
    paymentsMenu_->addSeparator();
    addCommand(paymentsMenu_, QStringLiteral("Kontoauszug en&tfernen…"), &AppWindow::removeStatement);
}

void AppWindow::enterCashPayments()
{
    handle([this] {
        // Said before the dialog opens: without an event there is nobody to pay for.
        events_->requireEventForPayments();
        CashPaymentDialog dialog(cashDialogSeams(), form_->errorDisplay(), this);
        // The result is ignored: each payment is stored through the seams as soon as it is
        // entered, so closing the dialog neither saves nor discards anything.
        dialog.exec();
    });
}

// The functions hold this window's pointer, so the dialog using them must not outlive it.
CashPaymentDialog::Seams AppWindow::cashDialogSeams()
{
    CashPaymentDialog::Seams seams;
    seams.sponsors = [this] {
        // One settlement feeds both the runners' names and the ledger's open amounts, so the two
        // fit together. It is worked out anew on each call, which lets the dialog see the payment
        // just stored.
        const sponsoring::Settlement settlement = settle();
        return CashSponsors(settlement, events_->ledger(settlement));
    };
    seams.add = [this](const payments::CashPayment &payment) { return addCashPayment(payment); };
    seams.remove = [this](qint64 id) { removeCashPayment(id); };
    return seams;
}

payments::CashPayment AppWindow::addCashPayment(const payments::CashPayment &payment)
{
    // The number is checked against a fresh ledger before anything is stored. The exception leaves
    // the dialog without a returned payment, so it adds nothing to its list.
    const sponsoring::Settlement settlement = settle();
    if (!events_->ledger(settlement).sponsor(payment.sponsor))
        throw platform::AppError(QStringLiteral("Einen Sponsor mit der Nummer %1 gibt es in der Sponsorenliste nicht.")
                                     .arg(payment.sponsor));
    // The stored payment is handed back because the dialog needs its id to take it out again.
    payments::CashPayment kept = events_->addCashPayment(payment);
    refreshViews();
    return kept;
}

// Asks nothing: the dialog's undo calls it directly, while askToRemoveCash puts its question
// first.
void AppWindow::removeCashPayment(qint64 id)
{
    events_->removeCashPayment(id);
    refreshViews();
}

void AppWindow::askToRemoveCash(const payments::LedgerBooking &booking)
{
    const payments::Booking &b = booking.entry.booking;
    // The first share names the sponsor; a booking without shares leaves the number blank in the
    // question.
    const QString who = booking.shares.empty() ? QString() : QString::number(booking.shares.front().sponsor);
    if (!form_->questions().confirm(
            QStringLiteral("Die Barzahlung vom %1 über %2 (Sponsor %3 %4) entfernen?")
                .arg(b.date.toString(QStringLiteral("dd.MM.yyyy")), EuroText(b.amount), who, b.name)))
        return;
    removeCashPayment(booking.cashId);
}

// The booking is a position in the list of the current ledger. The mark is tried on a local ledger
// first, then stored under the entry's key and occurrence, which do not depend on that position.
void AppWindow::markNoSponsorPayment(std::size_t booking)
{
    handle([this, booking] {
        payments::Ledger ledger = currentLedger();
        // Refuses a cash entry before anything is stored.
        ledger.markNoSponsorPayment(booking);
        const payments::EventBooking &entry = ledger.bookings().at(booking).entry;
        events_->markNoSponsorPayment(entry.key, entry.occurrence);
        // payments_ may be null; if it is set, it gets a ledger built after the change, not the
        // local one.
        if (payments_)
            payments_->setLedger(currentLedger());
    });
}

void AppWindow::saveCashLists()
{
    handle([this] {
        const sponsoring::Settlement settlement = settle();
        const payments::Ledger ledger = currentLedger();
        const std::vector<documents::CashListClass> classes = documents::CashLists(settlement, ledger);
        if (!confirmDespiteMinimumWarning())
            return;
        // Rendered before the name is asked for, so nothing to list is said before the dialog.
        const QByteArray pdf = documents::RenderCashLists(classes, events_->title());
        // Without a chosen target nothing is written; the finished PDF is simply dropped.
        if (const std::optional<QString> target = chooseTarget(pdfDialog_, QStringLiteral(".pdf"))) {
            output::SaveBytes(pdf, *target);
            reportSaved({*target});
        }
    });
}

void AppWindow::removeStatement()
{
    handle([this] {
        events_->requireEventForPayments();
        const std::vector<event::StoredFile> &files = events_->statementFiles();
        if (files.empty())
            throw platform::AppError(QStringLiteral("Die Veranstaltung enthält keinen Kontoauszug."));
        // Built in the order of files, so the row chosen is also the index of the statement.
        QStringList items;
        for (const event::StoredFile &file : files)
            items.append(QStringLiteral("%1 (eingelesen am %2)")
                             .arg(file.name, file.storedAt.toLocalTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"))));
        const std::optional<int> chosen =
            form_->questions().chooseItem(QStringLiteral("Kontoauszug entfernen"),
                                          QStringLiteral("Welcher Kontoauszug soll entfernt werden?"), items);
        if (!chosen)
            return;
        const std::size_t index = std::size_t(*chosen);
        // Counts only bookings that no other statement contains, since these are the ones lost.
        // The number goes into the question before anything is removed.
        const qsizetype bookings = events_->bookingsOnlyIn(index);
        const QString question =
            QStringLiteral("Den Kontoauszug \"%1\" aus der Veranstaltung entfernen? %2 und ihre Zuordnungen gehen "
                           "dabei verloren.")
                .arg(files[index].name,
                     bookings == 1 ? QStringLiteral("1 Buchung, die nur er enthält,")
                                   : QStringLiteral("%1 Buchungen, die nur er enthält,").arg(bookings));
        if (!form_->questions().confirm(question))
            return;
        removeStatementAt(index);
    });
}

// Has its own handle, so it can also be called without the questions of removeStatement.
void AppWindow::removeStatementAt(std::size_t index)
{
    handle([this, index] {
        // Copied before the removal, after which the index no longer stands for this statement.
        const QString name = events_->statementFiles().at(index).name;
        const qsizetype gone = events_->removeStatement(index);
        statusBar()->showMessage(QStringLiteral("Kontoauszug \"%1\" entfernt, %2 %3 weniger")
                                     .arg(name)
                                     .arg(gone)
                                     .arg(gone == 1 ? QStringLiteral("Buchung") : QStringLiteral("Buchungen")),
                                 SavedMessageMs);
        refreshViews();
    });
}

} // namespace app
