/*
 * Builds fixed German wording: a default closing text, and a long date whose month name comes from
 * an explicit German QLocale.
 */
#include "documents/documenttexts.h"

#include <QLocale>

namespace documents {

QString DefaultZeroLetterText()
{
    return QStringLiteral("Leider ist für Ihre Zusage kein Betrag zusammengekommen, Sie müssen nichts überweisen. "
                          "Herzlichen Dank für Ihre Unterstützung!");
}

QString GermanDate(const QDate &date)
{
    return QLocale(QLocale::German, QLocale::Germany).toString(date, QStringLiteral("d. MMMM yyyy"));
}

} // namespace documents
