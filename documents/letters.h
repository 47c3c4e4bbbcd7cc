#pragma once

#include "documents/documenttexts.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace documents {

// One pledge as the letter lists it; money in whole cents.
struct PledgeLine {
    int number = 0;
    QString runnerName; // first name and name; empty when the participant list does not know the runner
    int countedLaps = 0;
    qint64 perLapCents = 0;
    qint64 fixedCents = 0;
    std::optional<qint64> capCents; // absent: no cap
    qint64 amountCents = 0;         // what the pledge gives, cap applied
};

struct SponsorLetter {
    QString sponsor;
    QString address; // lines separated by '\n' (CR LF and CR are taken too); may be empty
    std::vector<PledgeLine> pledges;
    // With an event: the sponsor's printed reference ("RF92 K7Q2 0017"), shown under the total
    // as "Verwendungszweck: …", and the payment code's content (empty: no code).
    QString reference = {};
    QByteArray paymentCode = {};
    // What the payment code carries, printed beside it as the banking app will show it.
    QString codePayee = {};
    QString codeText = {};
    // For a payment reminder: what has come in so far.
    qint64 paidCents = 0;
};

// The sponsor letters as one A4 PDF, one letter per sponsor in the order given, each starting
// on a new page: sponsor and address in the address field of a DIN 5008 letter (form B, so it
// shows in the window of a DL envelope), the date, a table of the pledges, the total (the sum of
// the pledges' amounts) and the organiser's closing text, or the text for a letter with nothing
// to pay when the total is 0,00 € (without the reference then). "{Referenz}" in a closing text
// stands for the sponsor's reference, or for the title where there is none. With a payee or its
// address, a sender line stands above the address (DIN 5008). A long table continues on further
// pages with its header repeated; such a letter numbers its pages. Needs a QGuiApplication (see
// HeadlessGui). Throws platform::AppError when there is no letter, or as PdfDocument does.
QByteArray RenderSponsorLetters(const std::vector<SponsorLetter> &letters, const DocumentTexts &texts);

// Payment reminders in the letters' form: the heading "Zahlungserinnerung", the pledges, the
// total, "Bereits eingegangen" (paidCents) and "Noch offen", the reference and payment code
// (for the open amount) and the reminder text, dated texts.reminderDate. Throws platform::AppError when there is none.
QByteArray RenderPaymentReminders(const std::vector<SponsorLetter> &letters, const DocumentTexts &texts);

} // namespace documents
