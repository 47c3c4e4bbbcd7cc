#pragma once

#include <QDate>
#include <QString>

namespace documents {

// The closing text of a letter with nothing to pay, until the organiser writes another: it
// thanks and says that no transfer is due.
QString DefaultZeroLetterText();

// What the organiser writes once for all documents of an event.
struct DocumentTexts {
    QString title;      // the event, e.g. "Sponsorenlauf 2026 der Goethe-Schule"
    QString date;       // printed as it stands, e.g. "12. Juni 2026"
    QString letterText; // closing text of every sponsor letter; lines separated by '\n'
    // In place of letterText in a letter whose total is 0,00 €, which must not ask for a transfer.
    QString zeroLetterText = DefaultZeroLetterText();
};

// The long German form of a date, "3. Juni 2026", independent of the user's locale.
QString GermanDate(const QDate &date);

} // namespace documents
