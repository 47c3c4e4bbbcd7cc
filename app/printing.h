#pragma once

#include "sponsoring/settlement.h"

#include <QString>
#include <QStringList>

#include <vector>

class QPrinter;
class QWidget;

namespace app {

class ErrorDisplay;

// Lays the lines out on the printer's pages: Liberation Mono, a header with the title and
// "Seite N von M" on every page, a line too long for the page wrapped at a blank where one is
// near enough (else anywhere) and continued with an indent. Returns the number of pages.
// Throws platform::AppError when the printer cannot be painted on.
int PaintTextLines(QPrinter &printer, const QStringList &lines, const QString &title);

// Qt's print preview of the lines (A4), from which the user prints through Qt's print dialog.
// Errors while painting go to errors; nothing escapes into Qt's frames.
void PrintTextLines(QWidget *parent, const QStringList &lines, const QString &title, ErrorDisplay &errors);

// The results as organisers hand them out: the rows in the order and selection of the
// "Ergebnisse" dialog, and what the header names.
struct ResultsPrintout {
    QString title; // of the event
    QString date;
    qint32 minLapSeconds = 0;
    std::vector<sponsoring::ParticipantResult> rows;
    QString totals; // "Summe: …", printed after the last row
};

// "Ergebnisse – Sponsorenlauf 2026 – 12. Juni 2026 – Mindestrundenzeit 180 s"; an empty title
// or date is left out.
QString ResultsHeaderText(const ResultsPrintout &printout);

// The results as a table on the printer's pages: on every page the header line with "Seite N
// von M" and the column titles; numbers right-aligned; texts too wide for their column
// shortened with "…". Returns the number of pages; throws as PaintTextLines.
int PaintResults(QPrinter &printer, const ResultsPrintout &printout);

// Qt's print preview of the results (A4), as PrintTextLines.
void PrintResults(QWidget *parent, const ResultsPrintout &printout, ErrorDisplay &errors);

} // namespace app
