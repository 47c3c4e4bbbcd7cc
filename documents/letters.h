#pragma once

#include "documentdata/documenttexts.h"
#include "documentdata/sponsorletter.h"

#include <QByteArray>

#include <vector>

namespace documents {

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
