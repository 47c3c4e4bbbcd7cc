/*
 * Supplies the German wording that documents start out with and the long form of a date; results
 * depend only on the arguments, and no state is kept.
 */
#include "documentdata/documenttexts.h"

#include <QLocale>

namespace documents {

QString DefaultZeroLetterText()
{
    return QStringLiteral("Leider ist für Ihre Zusage kein Betrag zusammengekommen, Sie müssen nichts überweisen. "
                          "Herzlichen Dank für Ihre Unterstützung!");
}

QString DefaultLetterText(bool withReference)
{
    // The one %1 takes either the literal placeholder, which stays in the text to be replaced for
    // each letter, or a fixed word that is the same for all sponsors.
    return QStringLiteral("Bitte überweisen Sie den Gesamtbetrag bis zum … auf dieses Konto:\n"
                          "Kontoinhaber: …\n"
                          "IBAN: …\n"
                          "Verwendungszweck: %1\n"
                          "\n"
                          "Mit freundlichen Grüßen\n")
        .arg(withReference ? ReferencePlaceholder : QStringLiteral("Sponsorenlauf"));
}

QString DefaultReminderText()
{
    return QStringLiteral("Sicher ist unsere Abrechnung nur in Ihrem Stapel untergegangen. Bitte überweisen Sie den "
                          "noch offenen Betrag mit dem angegebenen Verwendungszweck. Sollten Sie inzwischen bezahlt "
                          "haben, betrachten Sie dieses Schreiben bitte als gegenstandslos. Herzlichen Dank!");
}

QString GermanDate(const QDate &date)
{
    // The format d writes the day without a leading zero, MMMM the month in full.
    return QLocale(QLocale::German, QLocale::Germany).toString(date, QStringLiteral("d. MMMM yyyy"));
}

} // namespace documents
