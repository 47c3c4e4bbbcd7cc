#pragma once

#include "payments/account.h"
#include "payments/receiptsettings.h"

#include <QDate>
#include <QString>

#include <optional>

namespace documents {

// The closing text of a letter with nothing to pay, until the organiser writes another: it
// thanks and says that no transfer is due.
QString DefaultZeroLetterText();

// The closing text of a payment reminder, until the organiser writes another.
QString DefaultReminderText();

// Stands in a closing text for the sponsor's reference.
inline const QString ReferencePlaceholder = QStringLiteral("{Referenz}");

// The closing text of the letters, until the organiser writes another: with an event the
// transfer names the sponsor's reference, without one the run.
QString DefaultLetterText(bool withReference);

// The long German form of a date, "3. Juni 2026", independent of the user's locale.
QString GermanDate(const QDate &date);

// What the organiser writes once for all documents of an event.
struct DocumentTexts {
    QString title;      // the event, e.g. "Sponsorenlauf 2026 der Goethe-Schule"
    QString date;       // printed as it stands, e.g. "12. Juni 2026"
    QString letterText; // closing text of every sponsor letter; lines separated by '\n'
    // In place of letterText in a letter whose total is 0,00 €, which must not ask for a transfer.
    QString zeroLetterText = DefaultZeroLetterText();
    QString reminderText = DefaultReminderText(); // closing text of a payment reminder
    // The reminders' own date, printed as it stands; they are dated the day they are written.
    QString reminderDate = GermanDate(QDate::currentDate());
    // The payee's postal address ("Schulweg 1, 12345 Dorf"; line breaks taken too); with the
    // payee's name it makes the sender line of the letters.
    QString payeeAddress = {};
    // The account the sponsors pay into; the payment code needs it.
    std::optional<payments::PayeeAccount> payee = std::nullopt;
    // The simplified proof of a donation (§ 50 Abs. 4 EStDV), printed below the closing text of
    // every sponsor letter of at most 300 €; empty: none.
    QString donationNote = {};
    // The club's data for donation receipts as the texts dialog gives it; absent: left as the
    // event holds it.
    std::optional<payments::ReceiptSettings> receipts = std::nullopt;
};

// The largest total of a letter that carries the simplified proof of a donation.
inline constexpr qint64 SimplifiedProofLimitCents = 30000;

// The long German form of a date, "3. Juni 2026", independent of the user's locale.
QString GermanDate(const QDate &date);

} // namespace documents
