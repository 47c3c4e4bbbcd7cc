#pragma once

#include "payments/account.h"

#include <QDate>
#include <QString>

#include <optional>

namespace documents {

// The closing text of a letter with nothing to pay, until the organiser writes another: it
// thanks and says that no transfer is due.
QString DefaultZeroLetterText();

// The closing text of a payment reminder, until the organiser writes another.
QString DefaultReminderText();

// What the organiser writes once for all documents of an event.
struct DocumentTexts {
    QString title;      // the event, e.g. "Sponsorenlauf 2026 der Goethe-Schule"
    QString date;       // printed as it stands, e.g. "12. Juni 2026"
    QString letterText; // closing text of every sponsor letter; lines separated by '\n'
    // In place of letterText in a letter whose total is 0,00 €, which must not ask for a transfer.
    QString zeroLetterText = DefaultZeroLetterText();
    QString reminderText = DefaultReminderText(); // closing text of a payment reminder
    // The account the sponsors pay into; the payment code needs it.
    std::optional<payments::PayeeAccount> payee = std::nullopt;
    // The simplified proof of a donation (§ 50 Abs. 4 EStDV), printed below the closing text of
    // every sponsor letter of at most 300 €; empty: none.
    QString donationNote = {};
};

// The largest total of a letter that carries the simplified proof of a donation.
inline constexpr qint64 SimplifiedProofLimitCents = 30000;

// The long German form of a date, "3. Juni 2026", independent of the user's locale.
QString GermanDate(const QDate &date);

} // namespace documents
