/*
 * Builds the sample data for certificates and sponsor letters, which are rendered to files for
 * pictures and rendered again by the tests that read them back. The functions share no state and
 * return fresh values. Order and amounts matter: the tests find pages by position and compare
 * whole printed lines.
 */
#include "samples.h"

using namespace Qt::StringLiterals;

namespace samples {

documents::DocumentTexts Texts()
{
    return {u"Sponsorenlauf 2026 der Goethe-Schule"_s, u"12. Juni 2026"_s,
            u"Bitte überweisen Sie den Betrag bis zum 30. Juni 2026 an den Förderverein:\n"
            u"IBAN DE02 1203 0000 0000 2020 51, Verwendungszweck \"Sponsorenlauf\".\n"
            u"\n"
            u"Mit freundlichen Grüßen\n"
            u"Ihr Organisationsteam"_s};
}

// The last field is the money in cents: 0 prints as 0,00 €, std::nullopt leaves the donations line
// out. Number 9 ran no laps and gets no page, so the six entries give five certificates.
std::vector<documents::CertificateEntry> Certificates()
{
    // Deliberately not in number order.
    return {
        {12, u"Anna"_s, u"Schmidt"_s, u"5b"_s, 23, 4600},
        {3, u"Jonas"_s, u"Müller"_s, u"6a"_s, 1, 150000},
        {9, u"Lea"_s, u"Becker"_s, u"5b"_s, 0, 0},
        {7, {}, {}, {}, 17, 0},
        {2000, u"Maximiliane-Josephine Alexandra Konstantina"_s,
         u"von und zu Hohenzollern-Sigmaringen-Oberlausitz-Niederrhein-Westfalen"_s,
         u"Arbeitsgemeinschaft Leichtathletik und Ausdauerlauf der Oberstufe"_s, 101, 1234567},
        {2999,
         {},
         u"Donaudampfschifffahrtselektrizitätenhauptbetriebswerkbauunterbeamtengesellschaft"_s,
         u"7c"_s,
         4,
         std::nullopt},
    };
}

std::vector<documents::SponsorLetter> Letters()
{
    // Amounts are written out, not computed: 1 lap at 100000 cents plus 50000 makes 150000,
    // exactly the cap.
    std::vector<documents::SponsorLetter> letters{
        {u"Oma"_s,
         u"Ilse Schmidt\nLindenweg 3\n12345 Musterstadt"_s,
         {{12, u"Anna Schmidt"_s, 23, 200, 0, std::nullopt, 4600},
          {3, u"Jonas Müller"_s, 1, 100000, 50000, 150000, 150000}}},
        {u"Oma"_s, u"Gerda Müller\r\nAm Bach 7\r\n54321 Beispielhausen"_s, {{7, {}, 17, 0, 1000, std::nullopt, 1000}}},
    };
    documents::SponsorLetter bakery{u"Bäckerei Krümel GmbH"_s, u"Hauptstraße 1\n12345 Musterstadt"_s, {}};
    // Runner n owes 50 * n cents, together 50 * 1830 = 91500, the 915,00 € expected on the last
    // page.
    for (int n = 1; n <= kBakeryPledges; ++n)
        bakery.pledges.push_back({n, u"Läufer %1"_s.arg(n), n, 50, 0, std::nullopt, 50 * n});
    letters.push_back(bakery);
    letters.push_back({u"Förderverein der Freundinnen und Freunde des Goethe-Gymnasiums Musterstadt-Nord e. V."_s,
                       u"z. Hd. Frau Prof. Dr. Eleonore Bergmann-Schwarzenberger\nVorstand\nFinanzen\n"
                       u"Postfach 12 34 56\nHinterhaus, 3. Obergeschoss, links\nMusterallee 123a\n"
                       u"12345 Musterstadt-Nord"_s,
                       {{2000,
                         u"Maximiliane-Josephine Alexandra Konstantina von und zu "
                         u"Hohenzollern-Sigmaringen-Oberlausitz-Niederrhein-Westfalen"_s,
                         101, 10000000, 100000000, 100000000, 100000000}}});
    return letters;
}

} // namespace samples
