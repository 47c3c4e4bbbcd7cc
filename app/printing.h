#pragma once

#include <QString>
#include <QStringList>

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

} // namespace app
