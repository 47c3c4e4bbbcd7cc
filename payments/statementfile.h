#pragma once

#include "payments/bookings.h"

#include <QByteArrayView>
#include <QString>

#include <vector>

namespace payments {

// A statement file, or a member of a ZIP archive, larger than this is refused unread: a day's statement is a few
// hundred kilobytes, and a member that unpacks to gigabytes is an attack, not a statement.
inline constexpr qint64 MaxStatementBytes = qint64(64) * 1024 * 1024;
// All members of one archive together.
inline constexpr qint64 MaxArchiveBytes = qint64(256) * 1024 * 1024;

// The statements a file holds: a CAMT statement (one), a ZIP archive (one per member whose
// name ends in ".xml", any case, in the archive's order), an MT940 statement (one) or a bank's
// CSV export (one). path is the file's name as the user gave it; it names the statements and
// the errors. Throws platform::AppError for anything else ("Die Datei "X" ist weder ein
// Kontoauszug (CAMT) noch eine Umsatzliste (CSV).", or what a list lacks), for a file above
// MaxStatementBytes, for an account in another currency than euros and for a damaged
// statement, always in German and naming the file; a file gives all its statements or none.
std::vector<Statement> ReadStatementFile(QByteArrayView bytes, const QString &path);

// A statement file's bytes; platform::FileOpenError when it cannot be read, platform::AppError
// when it holds more than MaxStatementBytes (found without reading more than that).
QByteArray ReadStatementBytes(const QString &path);

// ReadStatementBytes, then ReadStatementFile.
std::vector<Statement> LoadStatementFile(const QString &path);

} // namespace payments
