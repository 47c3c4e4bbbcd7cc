#include "documents/documenttexts.h"

#include <QLocale>

namespace documents {

QString GermanDate(const QDate &date)
{
    return QLocale(QLocale::German, QLocale::Germany).toString(date, QStringLiteral("d. MMMM yyyy"));
}

} // namespace documents
