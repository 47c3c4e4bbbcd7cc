#pragma once

#include <QDate>
#include <QString>

namespace documents {

// What the organiser writes once for all documents of an event.
struct DocumentTexts {
    QString title;      // the event, e.g. "Sponsorenlauf 2026 der Goethe-Schule"
    QString date;       // printed as it stands, e.g. "12. Juni 2026"
    QString letterText; // closing text of every sponsor letter; lines separated by '\n'
};

// The long German form of a date, "3. Juni 2026", independent of the user's locale.
QString GermanDate(const QDate &date);

} // namespace documents
