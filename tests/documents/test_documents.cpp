/*
 * Renders certificates, sponsor letters, donation receipts and cash lists to PDF in memory and
 * checks them by reading the PDF back with poppler's command-line tools. A test passes the bytes
 * from a render function to pages(), boxes() or poppler() and compares text, word positions or
 * fonts with values written out here. initTestCase() renders the sample certificates and letters
 * once, and the tests sharing them only read them. Tests that call a poppler tool are skipped
 * where the tools are not installed; the others, such as those for amounts in words and refusals,
 * run either way.
 */
#include "documentdata/documenttexts.h"
#include "documents/cashlists.h"
#include "documents/certificates.h"
#include "documents/letters.h"
#include "documents/money.h"
#include "documents/receiptissue.h"
#include "documents/receipts.h"
#include "payments/ledger.h"
#include "payments/reference.h"
#include "platform/collation.h"
#include "platform/errors.h"
#include "samples.h"
#include "sponsoring/money.h"
#include "sponsoring/settlement.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// A PDF point is 1/72 inch and an inch 25.4 mm. Multiplying turns millimetres into points,
// dividing goes back: 297 mm are about 841.9 points.
constexpr double kPointsPerMm = 72 / 25.4;

// The standard output of a poppler tool run on the PDF, or an empty text when it fails.
QString poppler(const QString &tool, const QStringList &options, const QByteArray &pdf)
{
    // Deletes the folder with the PDF when the function returns. process is declared later and so
    // destroyed first, which keeps the file in place for as long as the tool can run.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"document.pdf"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return {};
    // QFile buffers what is written; closing flushes it, so the tool, a process of its own, finds
    // the whole document.
    file.close();
    QProcess process;
    // pdffonts only lists; the text tools write to standard output when told "-".
    process.start(tool, options + QStringList{path} + (tool == u"pdffonts" ? QStringList{} : QStringList{u"-"_s}));
    // waitForFinished() also returns false when the program could not be started. The exit status
    // is tested before the exit code, because the code means nothing after a crash.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The pages' text as pdftotext lays it out; every page ends with a form feed.
QStringList pages(const QByteArray &pdf)
{
    QStringList texts = poppler(u"pdftotext"_s, {u"-layout"_s}, pdf).split(u'\f');
    // The form feed after the last page leaves an empty piece at the end: two pages split into
    // three pieces. When poppler() failed, its empty text splits into one empty piece, so the
    // result is an empty list and not one blank page.
    texts.removeLast();
    return texts;
}

// Every line of a page, blanks at both ends and runs of blanks inside reduced to one.
QStringList simplifiedLines(const QString &page)
{
    QStringList lines;
    // Lines of blanks only are dropped, so an index counts printed lines. Tests can then compare
    // table rows without knowing how wide pdftotext made the gaps between columns.
    for (const QString &line : page.split(u'\n'))
        if (const QString simple = line.simplified(); !simple.isEmpty())
            lines.append(simple);
    return lines;
}

// One word as pdftotext separates them, with y measured downwards from the top of the page, so a
// larger y lies lower.
struct Word {
    QString text;
    int page = 0;
    QRectF box; // points
};

// The words keep pdftotext's order. Tests that join them to rebuild a wrapped name or address
// depend on it.
struct BoxedPage {
    QSizeF size;
    QList<Word> words;
};

// Each page element of the -bbox output opens a new entry, and the word elements after it are
// added to the last entry. Output from a failed tool is empty; the reader then stops at once and
// the list stays empty.
QList<BoxedPage> boxes(const QByteArray &pdf)
{
    QList<BoxedPage> result;
    QXmlStreamReader xml(poppler(u"pdftotext"_s, {u"-bbox"_s}, pdf));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Taken before readElementText() below, which moves the reader on to the word's end
        // element.
        const auto attributes = xml.attributes();
        auto number = [&](const char *name) { return attributes.value(QLatin1StringView(name)).toDouble(); };
        if (xml.name() == u"page") {
            result.append({QSizeF(number("width"), number("height")), {}});
        } else if (xml.name() == u"word" && !result.isEmpty()) {
            // A word needs an open page, since last() must not be called on an empty list. Its
            // page number is the size of result after that page was appended, so pages count from
            // 1.
            const QRectF box(QPointF(number("xMin"), number("yMin")), QPointF(number("xMax"), number("yMax")));
            result.last().words.append({xml.readElementText(), int(result.size()), box});
        }
    }
    return result;
}

bool havePoppler()
{
    // Both tools must be on the search path. Without this test an absent tool would look like an
    // empty document, because poppler() answers every failure with empty text.
    return !QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty()
        && !QStandardPaths::findExecutable(u"pdffonts"_s).isEmpty();
}

// A small event for the cash lists: class 4a and runners without class; sponsor 1 pledged for
// three runners and paid 10,00 € in cash, which covers its first pledge; sponsor 3 paid all.
struct CashEvent {
    // The ledger's dues are computed from this settlement, and both use the same sponsor numbers.
    // The two belong together and must come from one call of cashEvent().
    sponsoring::Settlement settlement;
    payments::Ledger ledger;
};

CashEvent cashEvent()
{
    sponsoring::ParticipantList participants;
    const auto runner = [&participants](int number, const QString &name, const QString &firstName,
                                        const QString &className) {
        sponsoring::Participant p;
        p.number = number;
        p.name = name;
        p.firstName = firstName;
        p.className = className;
        participants.participants.push_back(p);
    };
    // The surname beginning with Ä is there for the sorting: by character code it would come after
    // Z, but the class list expects it first. Two runners share a surname, so the first name has
    // to decide between them.
    runner(1, u"Zorn"_s, u"Anna"_s, u"4a"_s);
    runner(2, u"Müller"_s, u"Ben"_s, u"4a"_s);
    runner(3, u"Müller"_s, u"Anna"_s, u"4a"_s);
    runner(4, u"Özdemir"_s, u"Cem"_s, u"3b"_s);
    runner(5, u"Abel"_s, u"Eva"_s, QString());
    runner(6, u"Ärger"_s, u"Ute"_s, u"4a"_s);
    sponsoring::SponsorList sponsors;
    const auto pledge = [&sponsors](int number, const QString &sponsor, sponsoring::Cents fixed) {
        sponsoring::Pledge p;
        p.number = number;
        p.sponsor = sponsor;
        p.fixed = fixed;
        sponsors.pledges.push_back(p);
    };
    // Sponsors get their numbers by their first pledge: Oma Müller 1, Bäcker 2, Onkel 3, Tante 4,
    // Nachbar 5. The cash payments below use these numbers, so a change of order here would credit
    // the money to other sponsors.
    pledge(2, u"Oma Müller"_s, 1000);
    pledge(3, u"Oma Müller"_s, 1000);
    pledge(1, u"Bäcker"_s, 500);
    pledge(4, u"Onkel"_s, 700);
    pledge(5, u"Tante"_s, 300);
    pledge(1, u"Tante"_s, 300);
    // Number 9 is not among the participants; its pledge must still be listed, under "ohne Klasse"
    // and without a name.
    pledge(9, u"Nachbar"_s, 400);
    // A pledge of 0 cents owes nothing, so this sponsor must not appear among the rows of runner
    // 1.
    pledge(1, u"Firma"_s, 0);
    pledge(6, u"Oma Müller"_s, 500);
    sponsoring::Settlement settlement = sponsoring::Settle(participants, sponsors, {}, platform::Collator("de_DE"));
    // Computed while the settlement still holds its data; the return statement moves it into the
    // result.
    std::vector<payments::SponsorDue> dues = payments::NumberInOrder(payments::SponsorTotals(settlement));
    // Sponsor 1 owes 1000 + 1000 + 500 cents and paid 1000, which settles the pledge for runner 2
    // and leaves 1500 open. Sponsor 3 paid the whole 700, so runner 4 and with it class 3b drop
    // out of the lists.
    const std::vector<payments::CashPayment> cash{{1, 1, 1000, QDate(2026, 5, 11), u"4a"_s, {}},
                                                  {2, 3, 700, QDate(2026, 5, 11), u"3b"_s, {}}};
    payments::Ledger ledger(u"K7Q2"_s, std::move(dues), {}, {}, cash);
    return {std::move(settlement), std::move(ledger)};
}

// A complete set of club data, for a club with an exemption notice. Tests copy it and clear or
// replace single fields, so each variant differs from the plain case only where it says so.
payments::ReceiptSettings receiptSettings()
{
    payments::ReceiptSettings s;
    s.issuer = u"Förderverein der Goethe-Schule e.V.\nSchulweg 1\n12345 Musterstadt"_s;
    s.taxOffice = u"Musterstadt"_s;
    s.taxNumber = u"12/345/67890"_s;
    s.exemptionNotice = QDate(2024, 3, 14);
    s.assessmentPeriod = u"2021 bis 2023"_s;
    s.purposes = u"der Erziehung, Volks- und Berufsbildung"_s;
    // Set on purpose: false adds the paragraph on membership fees to the receipt, true leaves it
    // out.
    s.membershipFeesDeductible = false;
    s.place = u"Musterstadt"_s;
    s.signer = u"Erika Muster, Kassenwartin"_s;
    return s;
}

QByteArray signaturePng()
{
    QImage image(300, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Draws a sawtooth that moves one pixel down every 7 columns and jumps back after 20 steps: x
    // = 20 gives y = 42, x = 139 gives 59, x = 140 gives 40. The line stays between rows 40 and 59
    // of the 80.
    for (int x = 20; x < 280; ++x)
        image.setPixel(x, 40 + (x / 7) % 20, qRgb(0, 0, 80));
    QByteArray png;
    // Writes straight into png, which therefore has to be declared first and outlive it.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The official wording with the fields filled in, in reading order (written out here from the
// wording of the forms, not taken from the program).
QString expectedReceiptText(const documents::DonationReceipt &r, const payments::ReceiptSettings &s,
                            const QDate &issued)
{
    const auto d = [](const QDate &date) { return date.toString(u"dd.MM.yyyy"_s); };
    // A second gift turns the receipt into a Sammelbestätigung, with another title, a period in
    // place of the day, one more declaration and an Anlage that lists the gifts.
    const bool collective = r.gifts.size() > 1;
    QStringList t;
    // The pieces must be added in the order in which pdftotext -raw returns them. The caller
    // compares without blanks, so where a piece begins or ends does not matter, only the sequence
    // of characters.
    t << u"Aussteller (Bezeichnung und Anschrift der steuerbegünstigten Einrichtung)"_s << s.issuer;
    if (r.copy)
        t << u"Kopie"_s;
    if (!r.number.isEmpty())
        t << u"Nr. "_s + r.number;
    if (!r.replaces.isEmpty())
        t << u"Ersetzt Nr. "_s + r.replaces;
    t << (collective ? u"Sammelbestätigung über Geldzuwendungen/Mitgliedsbeiträge"_s
                     : u"Bestätigung über Geldzuwendungen/Mitgliedsbeitrag"_s)
      << u"im Sinne des § 10b des Einkommensteuergesetzes an eine der in § 5 Abs. 1 Nr. 9 des "
         "Körperschaftsteuergesetzes bezeichneten Körperschaften, Personenvereinigungen oder Vermögensmassen"_s
      << u"Name und Anschrift des Zuwendenden:"_s << r.donor << r.address;
    const QString figures = documents::FormatEuro(r.total());
    const QString words = documents::AmountInWords(r.total());
    if (collective) {
        // front() and back() give the period only when the gifts are in date order, as they are in
        // the rows that compare this text.
        t << u"Gesamtbetrag der Zuwendung - in Ziffern - - in Buchstaben - Zeitraum der Sammelbestätigung:"_s << figures
          << words << d(r.gifts.front().date) + u" bis "_s + d(r.gifts.back().date);
    } else {
        // Only the single receipt has the Ja/Nein question on waived expenses here. The collective
        // one refers to the Anlage, where each gift has its own column for it.
        t << u"Betrag der Zuwendung - in Ziffern - - in Buchstaben - Tag der Zuwendung:"_s << figures << words
          << d(r.gifts.front().date) << u"Es handelt sich um den Verzicht auf Erstattung von Aufwendungen Ja Nein"_s;
    }
    // The valid date decides the wording: with an exemption notice the Freistellungsbescheid text,
    // without one the § 60a text. If both dates were set, the notice would win. arg() gets its
    // strings in one call, so a percent sign inside a value is not taken for a marker.
    if (s.exemptionNotice.isValid())
        t << u"Wir sind wegen Förderung %1 nach dem Freistellungsbescheid bzw. nach der Anlage zum "
             "Körperschaftsteuerbescheid des Finanzamtes %2 StNr. %3, vom %4 für den letzten Veranlagungszeitraum %5 "
             "nach § 5 Abs. 1 Nr. 9 des Körperschaftsteuergesetzes von der Körperschaftsteuer und nach § 3 Nr. 6 des "
             "Gewerbesteuergesetzes von der Gewerbesteuer befreit."_s.arg(s.purposes, s.taxOffice, s.taxNumber,
                                                                          d(s.exemptionNotice), s.assessmentPeriod);
    else
        t << u"Die Einhaltung der satzungsmäßigen Voraussetzungen nach den §§ 51, 59, 60 und 61 AO wurde vom Finanzamt "
             "%1, StNr. %2 mit Bescheid vom %3 nach § 60a AO gesondert festgestellt. Wir fördern nach unserer Satzung "
             "%4."_s.arg(s.taxOffice, s.taxNumber, d(s.statusDetermination), s.purposes);
    t << u"Es wird bestätigt, dass die Zuwendung nur zur Förderung %1 verwendet wird."_s.arg(s.purposes);
    if (s.membershipFeesDeductible == false)
        t << u"Nur für steuerbegünstigte Einrichtungen, bei denen die Mitgliedsbeiträge steuerlich nicht abziehbar "
             "sind:"_s
          << u"Es wird bestätigt, dass es sich nicht um einen Mitgliedsbeitrag handelt, dessen Abzug nach § 10b Abs. 1 "
             "des Einkommensteuergesetzes ausgeschlossen ist."_s;
    if (collective)
        t << u"Es wird bestätigt, dass über die in der Gesamtsumme enthaltenen Zuwendungen keine weiteren "
             "Bestätigungen, weder formelle Zuwendungsbestätigungen noch Beitragsquittungen oder ähnliches ausgestellt "
             "wurden und werden."_s
          << u"Ob es sich um den Verzicht auf Erstattung von Aufwendungen handelt, ist der Anlage zur "
             "Sammelbestätigung zu entnehmen."_s;
    t << s.place + u", "_s + d(issued) << s.signer << u"(Ort, Datum und Unterschrift des Zuwendungsempfängers)"_s;
    if (s.machineNotifiedOn.isValid())
        t << u"Die maschinelle Erstellung dieser Zuwendungsbestätigung wurde dem Finanzamt %1 am %2 angezeigt."_s.arg(
            s.taxOffice, d(s.machineNotifiedOn));
    t << u"Hinweis:"_s
      << u"Wer vorsätzlich oder grob fahrlässig eine unrichtige Zuwendungsbestätigung erstellt oder veranlasst, dass "
         "Zuwendungen nicht zu den in der Zuwendungsbestätigung angegebenen steuerbegünstigten Zwecken verwendet "
         "werden, haftet für die entgangene Steuer (§ 10b Abs. 4 EStG, § 9 Abs. 3 KStG, § 9 Nr. 5 GewStG)."_s
      << u"Diese Bestätigung wird nicht als Nachweis für die steuerliche Berücksichtigung der Zuwendung anerkannt, "
         u"wenn "
         "das Datum des Freistellungsbescheides länger als 5 Jahre bzw. das Datum der Feststellung der Einhaltung der "
         "satzungsmäßigen Voraussetzungen nach § 60a Abs. 1 AO länger als 3 Jahre seit Ausstellung des Bescheides "
         "zurückliegt (§ 63 Abs. 5 AO)."_s;
    if (collective) {
        t << u"Anlage zur Sammelbestätigung"_s
          << r.donor + (r.number.isEmpty() ? QString() : u", Sammelbestätigung Nr. "_s + r.number)
          << u"Datum der Zuwendung Art der Zuwendung (Geldzuwendung/Mitgliedsbeitrag) Verzicht auf die Erstattung von "
             "Aufwendungen (ja/nein) Betrag"_s;
        for (const documents::ReceiptGift &g : r.gifts)
            t << d(g.date) + u" Geldzuwendung nein "_s + documents::FormatEuro(g.cents);
        // The same text as in the receipt's body, so the Anlage's sum has to match it to the cent.
        t << u"Gesamtsumme "_s + figures;
    }
    return t.join(u' ');
}

// The error's message, or empty when body does not throw.
template <typename Body>
QString messageOf(Body &&body)
{
    // Only platform::AppError and what derives from it is caught; another exception passes through
    // to the calling test. An error with an empty message cannot be told from no error.
    try {
        body();
    } catch (const platform::AppError &e) {
        return e.message();
    }
    return QString();
}

// Text compared without its blanks and line breaks: where a line wraps is the layout's business.
QString withoutBlanks(QString text)
{
    // The pattern covers form feeds too, so a text running over several pages can be compared as
    // one string.
    text.remove(QRegularExpression(u"\\s+"_s));
    return text;
}
} // namespace

// A macro because QSKIP returns from the function it stands in; inside a helper function it would
// leave only the helper, and the test would go on. The do/while makes it one statement that takes
// a semicolon.
#define REQUIRE_POPPLER()                                                                                              \
    do {                                                                                                               \
        if (!havePoppler())                                                                                            \
            QSKIP("pdftotext and pdffonts (poppler-utils) read the documents back");                                   \
    } while (false)

// Qt Test runs the private slots in the order declared. A slot named X_data() fills a table, and
// X() is then called once for each of its rows, fetching the columns by name.
class TestDocuments : public QObject {
    Q_OBJECT

    QByteArray certificates_;
    // Six pages: one for each of the two sponsors called Oma, three for the bakery and one for the
    // sponsor with the long address. Tests refer to them by page number.
    QByteArray letters_;

private Q_SLOTS:
    // Runs before the tests and renders both documents once, which spares a rendering for every
    // data row. Rendering needs no poppler, so it is also exercised where the reading tests are
    // skipped.
    void initTestCase()
    {
        certificates_ = documents::RenderCertificates(samples::Certificates(), samples::Texts());
        letters_ = documents::RenderSponsorLetters(samples::Letters(), samples::Texts());
    }

    // Amounts are in cents: 7 has to be padded to 0,07 €, and 100000 is where the first dot
    // appears, 1.000,00 €.
    void money_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << u"0,00 €"_s;
        QTest::newRow("cents only") << qint64(7) << u"0,07 €"_s;
        QTest::newRow("ten cents") << qint64(1250) << u"12,50 €"_s;
        QTest::newRow("below a thousand") << qint64(99999) << u"999,99 €"_s;
        QTest::newRow("one thousand") << qint64(100000) << u"1.000,00 €"_s;
        QTest::newRow("a million") << qint64(100000000) << u"1.000.000,00 €"_s;
        QTest::newRow("negative") << qint64(-123456) << u"-1.234,56 €"_s;
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << u"92.233.720.368.547.758,07 €"_s;
        // The size of the smallest qint64 is one more than the largest qint64 can hold, so a
        // formatter that simply negated the value would overflow here.
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << u"-92.233.720.368.547.758,08 €"_s;
    }
    // Formats the amount and, from 0 up to the largest a sponsor list takes, parses the printed
    // text back. A failed parse becomes -1, which cannot equal any of these amounts.
    void money()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        QCOMPARE(documents::FormatEuro(cents), text);
        // A Sponsorenliste may take the amounts as the letters print them.
        if (cents >= 0 && cents <= sponsoring::MaxListAmount)
            QCOMPARE(sponsoring::ParseAmount(text).value_or(-1), cents);
    }

    // The day is printed without a leading zero and the month as a German word, with its umlaut.
    void germanDate_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("umlaut month") << QDate(2026, 3, 1) << u"1. März 2026"_s;
        QTest::newRow("two-digit day") << QDate(2026, 12, 24) << u"24. Dezember 2026"_s;
    }
    void germanDate()
    {
        QFETCH(QDate, date);
        QFETCH(QString, text);
        QCOMPARE(documents::GermanDate(date), text);
    }

    // The rows hold the irregular forms: "ein" before the noun, "eine Million" but "Millionen",
    // "sechzehn", "siebzehn", "dreißig". Zero cents are left unsaid while zero euros are spoken:
    // 100 gives "ein Euro", 1 gives "null Euro ein Cent".
    void amountInWords_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("words");
        QTest::newRow("one cent") << qint64(1) << u"null Euro ein Cent"_s;
        QTest::newRow("one euro") << qint64(100) << u"ein Euro"_s;
        QTest::newRow("twenty-one") << qint64(2100) << u"einundzwanzig Euro"_s;
        QTest::newRow("hundred and one") << qint64(10100) << u"einhundertein Euro"_s;
        QTest::newRow("thousand") << qint64(100000) << u"eintausend Euro"_s;
        QTest::newRow("thousand and one, one cent") << qint64(100101) << u"eintausendein Euro ein Cent"_s;
        QTest::newRow("largest below a million")
            << qint64(99999999)
            << u"neunhundertneunundneunzigtausendneunhundertneunundneunzig Euro neunundneunzig Cent"_s;
        QTest::newRow("one million") << qint64(100000000) << u"eine Million Euro"_s;
        QTest::newRow("issue example") << qint64(12050) << u"einhundertzwanzig Euro fünfzig Cent"_s;
        // 16370 euros and 17 cents: the thousands group 16, then 370, with both irregular teens in
        // one amount.
        QTest::newRow("irregular tens") << qint64(1637017) << u"sechzehntausenddreihundertsiebzig Euro siebzehn Cent"_s;
        QTest::newRow("thirty, seventy") << qint64(3007000) << u"dreißigtausendsiebzig Euro"_s;
        // 21002000 euros: 21 millions and 2 thousands, and no word for the last group, which is
        // zero.
        QTest::newRow("millions and rest") << qint64(2100200000) << u"einundzwanzig Millionen zweitausend Euro"_s;
        QTest::newRow("a million and one") << qint64(100000100) << u"eine Million ein Euro"_s;
        QTest::newRow("zero") << qint64(0) << u"null Euro"_s;
    }
    void amountInWords()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, words);
        QCOMPARE(documents::AmountInWords(cents), words);
    }

    // Standing alone a final one is "eins"; inside a word and before a noun it is "ein".
    void numberWordsAlone_data()
    {
        QTest::addColumn<quint64>("number");
        QTest::addColumn<QString>("alone");
        QTest::addColumn<QString>("beforeNoun");
        QTest::newRow("1") << quint64(1) << u"eins"_s << u"ein"_s;
        QTest::newRow("101") << quint64(101) << u"einhunderteins"_s << u"einhundertein"_s;
        QTest::newRow("150") << quint64(150) << u"einhundertfünfzig"_s << u"einhundertfünfzig"_s;
        QTest::newRow("1322") << quint64(1322) << u"eintausenddreihundertzweiundzwanzig"_s
                              << u"eintausenddreihundertzweiundzwanzig"_s;
        // Splits into 1 million, 1 thousand and 1. Only the last one changes between the two
        // forms: the million always takes "eine", and the thousand stands inside a word.
        QTest::newRow("1001001") << quint64(1001001) << u"eine Million eintausendeins"_s
                                 << u"eine Million eintausendein"_s;
        QTest::newRow("a milliard") << quint64(1000000000) << u"eine Milliarde"_s << u"eine Milliarde"_s;
    }
    void numberWordsAlone()
    {
        QFETCH(quint64, number);
        QFETCH(QString, alone);
        QFETCH(QString, beforeNoun);
        QCOMPARE(documents::GermanNumberWords(number), alone);
        // The second argument asks for the form before a noun, the one seen in amounts such as
        // "einhundertein Euro".
        QCOMPARE(documents::GermanNumberWords(number, true), beforeNoun);
    }

    // The rows vary the parts that are not on every receipt: the legal basis, the membership fee
    // paragraph, the machine notice, the copy mark, the replaced number and the Anlage.
    void receiptText_data()
    {
        QTest::addColumn<documents::DonationReceipt>("receipt");
        QTest::addColumn<payments::ReceiptSettings>("settings");
        QTest::addColumn<int>("pageCount");
        const payments::ReceiptSettings plain = receiptSettings();
        // Making the notice date invalid switches to the § 60a wording, which takes its date from
        // statusDetermination and does not mention an assessment period.
        payments::ReceiptSettings determination = plain;
        determination.exemptionNotice = QDate();
        determination.assessmentPeriod.clear();
        determination.statusDetermination = QDate(2025, 6, 30);
        determination.membershipFeesDeductible = true;
        payments::ReceiptSettings machine = plain;
        // The date adds a sentence to the page. The signature image adds no text, so the expected
        // text does not change for it; the row shows that the receipt still fits on one page with
        // it.
        machine.machineNotifiedOn = QDate(2025, 1, 2);
        machine.signatureImage = signaturePng();
        const QString address = u"Hauptstr. 1\n12345 Stadt"_s;
        const documents::DonationReceipt single{
            u"2026-0001"_s, u"Hans Müller"_s, address, {{QDate(2026, 5, 11), 12050}}, QString(), false};
        QTest::newRow("single receipt") << single << plain << 1;
        QTest::newRow("single, § 60a, fees deductible") << single << determination << 1;
        documents::DonationReceipt collective{
            u"2026-0002"_s, u"Erika Mustermann"_s,
            address,        {{QDate(2026, 5, 2), 2000}, {QDate(2026, 5, 9), 3050}, {QDate(2026, 6, 1), 100000}},
            u"2026-0001"_s, false};
        QTest::newRow("Sammelbestätigung, facsimile, replacing") << collective << machine << 1;
        documents::DonationReceipt copy = collective;
        copy.copy = true;
        copy.replaces.clear();
        QTest::newRow("copy") << copy << plain << 1;
        // With 28 gifts the Anlage no longer fits below the receipt's text and moves to a second
        // page; the three gifts of the rows above stay on the first.
        documents::DonationReceipt many = collective;
        many.gifts.clear();
        for (int day = 1; day <= 28; ++day)
            many.gifts.push_back({QDate(2026, 5, day), 500 + day});
        QTest::newRow("Anlage on its own page") << many << plain << 2;
        // 999999 euros and 99 cents give very long words; they may wrap but must not push the
        // receipt onto a second page.
        documents::DonationReceipt longest = single;
        longest.gifts = {{QDate(2026, 5, 11), 99999999}};
        QTest::newRow("longest amount below a million") << longest << plain << 1;
    }
    // The page says what the official form says, word for word, with the fields filled in.
    void receiptText()
    {
        REQUIRE_POPPLER();
        QFETCH(documents::DonationReceipt, receipt);
        QFETCH(payments::ReceiptSettings, settings);
        QFETCH(int, pageCount);
        const QDate issued(2026, 7, 1);
        const QByteArray pdf = documents::RenderDonationReceipts({receipt}, settings, issued);
        // -raw keeps the order in which the text was drawn, the order expectedReceiptText()
        // follows. -layout would mix columns standing side by side.
        const QString raw = poppler(u"pdftotext"_s, {u"-raw"_s}, pdf);
        // Every page ends with one form feed, so their number is the number of pages.
        QCOMPARE(raw.count(u'\f'), pageCount);
        QCOMPARE(withoutBlanks(raw), withoutBlanks(expectedReceiptText(receipt, settings, issued)));
        // One A4 page for the receipt, the donor in the envelope's window.
        const QList<BoxedPage> boxed = boxes(pdf);
        QCOMPARE(boxed.size(), pageCount);
        QCOMPARE(qRound(boxed.front().size.height() / kPointsPerMm), 297);
        // Only words whose top lies between 40 and 100 mm are tested, as the donor's name is
        // printed again in the Anlage. A word that is not on the page is passed over, which lets
        // one list serve both donors.
        const QRectF window(20 * kPointsPerMm, 45 * kPointsPerMm, 85 * kPointsPerMm, 45 * kPointsPerMm);
        for (const QString &word : {u"Müller"_s, u"Mustermann"_s, u"Hauptstr."_s, u"Stadt"_s}) {
            for (const Word &w : boxed.front().words)
                if (w.text == word && w.box.top() > 40 * kPointsPerMm && w.box.top() < 100 * kPointsPerMm)
                    QVERIFY2(window.contains(w.box), qPrintable(word));
        }
        // From 10 to 200 mm across and from 5 to 292 mm down; no word on any page may reach beyond
        // that.
        const QRectF page(10 * kPointsPerMm, 5 * kPointsPerMm, 190 * kPointsPerMm, 287 * kPointsPerMm);
        for (const BoxedPage &p : boxed)
            for (const Word &w : p.words)
                QVERIFY2(page.contains(w.box), qPrintable(w.text));
    }

    // The Anlage's rows add up to the Gesamtsumme the receipt states in figures.
    void receiptAnlageAddsUp_data()
    {
        // Six gifts still fit under the receipt's text, seventy need two further pages, which
        // tests that no row is lost or repeated at a page break.
        QTest::addColumn<int>("gifts");
        QTest::addColumn<int>("pageCount");
        QTest::newRow("on the receipt's page") << 6 << 1;
        QTest::newRow("over two more pages") << 70 << 3;
    }
    void receiptAnlageAddsUp()
    {
        REQUIRE_POPPLER();
        QFETCH(int, gifts);
        QFETCH(int, pageCount);
        documents::DonationReceipt r{u"2026-0003"_s, u"Erika Mustermann"_s, u"Weg 2\n12345 Stadt"_s, {}, QString(),
                                     false};
        // The amounts all differ, from 2000 cents for the first gift to 139931 for the seventieth,
        // so a lost or repeated row shows in the sum as well as in the count.
        for (int i = 1; i <= gifts; ++i)
            r.gifts.push_back({QDate(2026, 1, 1).addDays(i * 2), 1999 * i + 1});
        const QByteArray pdf = documents::RenderDonationReceipts({r}, receiptSettings(), QDate(2026, 7, 1));
        QCOMPARE(pages(pdf).size(), pageCount);
        int rows = 0;
        qint64 sum = 0;
        // What follows "Gesamtsumme ", which is 12 characters long. Without such a line it stays
        // empty and the comparison with the sum fails.
        QString stated;
        // The anchors demand a whole row of date, kind, "nein" and amount, so neither the heading
        // nor the sum is counted as a gift.
        const QRegularExpression row(u"^\\d\\d\\.\\d\\d\\.\\d{4} Geldzuwendung nein ([\\d.]+,\\d\\d) €$"_s);
        for (const QString &line : simplifiedLines(pages(pdf).join(u'\n'))) {
            if (const auto m = row.match(line); m.hasMatch()) {
                // An amount that cannot be parsed counts as a large negative number, so it spoils
                // the sum instead of passing as zero.
                sum += sponsoring::ParseAmount(m.captured(1)).value_or(-1000000);
                ++rows;
            } else if (line.startsWith(u"Gesamtsumme "_s))
                stated = line.mid(12);
        }
        QCOMPARE(rows, gifts);
        // The sum of the printed rows, the printed Gesamtsumme and the receipt's own total have to
        // agree.
        QCOMPARE(documents::FormatEuro(sum), stated);
        QCOMPARE(stated, documents::FormatEuro(r.total()));
        for (const BoxedPage &p : boxes(pdf))
            for (const Word &w : p.words)
                QVERIFY2(w.box.bottom() < 290 * kPointsPerMm, qPrintable(w.text));
        // The first page has to state the total too, even when the Anlage ends two pages later.
        QVERIFY(pages(pdf).front().contains(documents::FormatEuro(r.total())));
    }

    void receiptRefused_data()
    {
        QTest::addColumn<payments::ReceiptSettings>("settings");
        QTest::addColumn<QString>("message");
        // Two gaps at once, because the message has to name all that is lacking and not stop at
        // the first.
        payments::ReceiptSettings incomplete = receiptSettings();
        incomplete.taxNumber.clear();
        incomplete.signer.clear();
        QTest::newRow("incomplete") << incomplete
                                    << u"Für Zuwendungsbestätigungen fehlen noch Angaben des Vereins: Steuernummer, "
                                       "Unterzeichner."_s;
        payments::ReceiptSettings badImage = receiptSettings();
        badImage.machineNotifiedOn = QDate(2025, 1, 2);
        // A correct PNG signature of 8 bytes followed by 6 bytes that are no image. Looking at the
        // signature alone would let it through; only decoding finds the error.
        badImage.signatureImage = QByteArray("\x89PNG\r\n\x1a\nbroken", 14);
        QTest::newRow("facsimile unreadable") << badImage << u"Das Unterschriftsbild ist kein lesbares PNG-Bild."_s;
    }
    void receiptRefused()
    {
        QFETCH(payments::ReceiptSettings, settings);
        QFETCH(QString, message);
        const documents::DonationReceipt r{QString(), u"Hans"_s, u"Weg 1\n1 Ort"_s, {{QDate(2026, 5, 1), 100}},
                                           {},        false};
        // Stays empty when nothing is thrown; every row expects a text, so the comparison then
        // fails.
        QString caught;
        try {
            documents::RenderDonationReceipts({r}, settings, QDate(2026, 7, 1));
        } catch (const platform::AppError &e) {
            caught = e.message();
        }
        QCOMPARE(caught, message);
    }

    // Issue, record, issue again: nothing new; cancel, and the payments are certified again,
    // the new receipt naming the one it replaces.
    void receiptsNeverTwice()
    {
        REQUIRE_POPPLER();
        // The reference in its printed form, which is how the payments below name the sponsor they
        // belong to.
        const auto ref = [](int n) { return payments::PrintedReference(payments::SponsorReference(u"K7Q2", n)); };
        const auto day = [](int d) { return QDate(2026, 5, d); };
        // Sponsors 1 and 2 pay in one transfer each, sponsor 3 in two of 1500 and 2500 cents,
        // which makes a Sammelbestätigung over 4000. The address of sponsor 2 has only the line
        // with the town, so no receipt can be issued for that one.
        const payments::Ledger ledger(u"K7Q2"_s,
                                      {{1, u"Hans Müller"_s, u"Hauptstr. 1\n12345 Stadt"_s, 5000},
                                       {2, u"Erika Mustermann"_s, u"12345 Stadt"_s, 3000},
                                       {3, u"=Gabi Schön"_s, u"Ring 3\n12345 Stadt"_s, 4000}},
                                      {{u"a.xml"_s,
                                        {{day(11), 5000, u"Hans Müller"_s, QString(), ref(1), QString(), 0},
                                         {day(12), 3000, u"Erika Mustermann"_s, QString(), ref(2), QString(), 0},
                                         {day(13), 1500, u"Gabi Schön"_s, QString(), ref(3), QString(), 0},
                                         {day(20), 2500, u"Gabi Schön"_s, QString(), ref(3), QString(), 0}}}});
        const QDate issued(2026, 7, 1);
        std::vector<payments::IssuedReceipt> issuedSoFar;
        // Works out the certified gifts anew from issuedSoFar on each call. The new receipts are
        // not added here: the test does that itself, and until it does the same gifts would come
        // out again.
        const auto issue = [&] {
            payments::CertifyRules rules;
            rules.certified = payments::CertifiedGifts(issuedSoFar);
            return documents::IssueDueReceipts(payments::WhatMayBeCertified(ledger, rules), issuedSoFar,
                                               receiptSettings(), issued);
        };
        documents::IssuedBatch first = issue();
        QCOMPARE(first.withoutAddress, QStringList{u"2 Erika Mustermann"_s});
        QCOMPARE(first.receipts.size(), std::size_t(2));
        QCOMPARE(first.receipts[0].number, u"2026-0001"_s);
        // The sponsor without a full address is reported but uses up no number, so sponsor 3 gets
        // the second one.
        QCOMPARE(first.receipts[1].number, u"2026-0002"_s);
        QVERIFY(!first.receipts[0].collective);
        QVERIFY(first.receipts[1].collective);
        QCOMPARE(first.receipts[1].total, sponsoring::Cents(4000));
        QCOMPARE(pages(first.pdf).size(), 2);
        QVERIFY(pages(first.pdf)[1].contains(u"Sammelbestätigung über Geldzuwendungen/Mitgliedsbeiträge"_s));
        QVERIFY(!pages(first.pdf)[0].contains(u"Kopie"_s));
        // The club's copy is stored marked as such, the same receipt otherwise.
        const auto raw = [](const QByteArray &pdf) { return poppler(u"pdftotext"_s, {u"-raw"_s}, pdf).split(u'\f'); };
        const QString copy = raw(documents::StoredCopy(first.receipts, u"2026-0001"_s)).front();
        QVERIFY(copy.contains(u"Kopie"_s));
        // Without its mark the copy must read exactly like the receipt that was sent. Blanks go
        // first, since the additional word may shift line breaks.
        QCOMPARE(withoutBlanks(copy).remove(u"Kopie"_s), withoutBlanks(raw(first.pdf).front()));
        // From here on issue() sees the gifts of both receipts as certified.
        issuedSoFar = first.receipts;

        // Nothing due is not an error: the batch comes back with no receipts and an empty PDF.
        const documents::IssuedBatch again = issue();
        QVERIFY(again.receipts.empty());
        QVERIFY(again.pdf.isEmpty());

        // A reason of blanks counts as none. The refusal must leave the receipt valid, since
        // cancelling it with a real reason succeeds right after.
        QCOMPARE(messageOf([&] { payments::CancelReceipt(issuedSoFar, u"2026-0001"_s, u"  "_s, issued); }),
                 u"Zum Stornieren der Zuwendungsbestätigung Nr. 2026-0001 fehlt der Grund."_s);
        // Changes the entry in issuedSoFar, which stays there with the day it was cancelled. The
        // second attempt is refused and names that day.
        payments::CancelReceipt(issuedSoFar, u"2026-0001"_s, u"Betrag falsch"_s, issued);
        QCOMPARE(messageOf([&] { payments::CancelReceipt(issuedSoFar, u"2026-0001"_s, u"nochmal"_s, issued); }),
                 u"Die Zuwendungsbestätigung Nr. 2026-0001 ist schon seit 01.07.2026 storniert."_s);
        // Only the gift of the cancelled receipt is free again, so one receipt comes out. It gets
        // the next number and not the old one, and names the receipt it replaces.
        const documents::IssuedBatch replacement = issue();
        QCOMPARE(replacement.receipts.size(), std::size_t(1));
        QCOMPARE(replacement.receipts[0].number, u"2026-0003"_s);
        QCOMPARE(replacement.receipts[0].replaces, u"2026-0001"_s);
        QCOMPARE(replacement.receipts[0].sponsor, 1);
        QVERIFY(pages(replacement.pdf).front().contains(u"Ersetzt Nr. 2026-0001"_s));
    }

    void receiptsRefusedBeforePrinting()
    {
        payments::ReceiptSettings old = receiptSettings();
        old.exemptionNotice = QDate(2021, 3, 14);
        // With nothing to certify there is no receipt to print, so an error can only come from the
        // checks made on the settings beforehand.
        const payments::Certifiable nothing;
        QCOMPARE(messageOf([&] { documents::IssueDueReceipts(nothing, {}, old, QDate(2026, 3, 15)); }),
                 u"Der Freistellungsbescheid vom 14.03.2021 ist am 15.03.2026 älter als fünf Jahre; dafür darf keine "
                 "Zuwendungsbestätigung mehr ausgestellt werden."_s);
        // Five years to the day are still accepted; the call above, one day later, is refused.
        QCOMPARE(messageOf([&] { documents::IssueDueReceipts(nothing, {}, old, QDate(2026, 3, 14)); }), QString());
        // Keeps the notice and uses the day on which it is still accepted, so that only the absent
        // place can be the reason for the refusal.
        payments::ReceiptSettings incomplete = old;
        incomplete.place.clear();
        QCOMPARE(messageOf([&] { documents::IssueDueReceipts(nothing, {}, incomplete, QDate(2026, 3, 14)); }),
                 u"Für Zuwendungsbestätigungen fehlen noch Angaben des Vereins: Ort."_s);
    }

    // The simplified proof of a donation goes on letters of at most 300 € only.
    void simplifiedDonationNote()
    {
        REQUIRE_POPPLER();
        documents::DocumentTexts texts = samples::Texts();
        // The note names the club by the first line of the issuer alone, without street and town.
        texts.donationNote = documents::SimplifiedDonationNote(receiptSettings());
        QCOMPARE(texts.donationNote,
                 u"Nachweis Ihrer Spende (§ 50 Abs. 4 EStDV): Der Betrag ist eine Spende (Geldzuwendung), kein "
                 "Mitgliedsbeitrag, und wird nur zur Förderung der Erziehung, Volks- und Berufsbildung verwendet. "
                 "Förderverein der Goethe-Schule e.V. ist wegen Förderung der Erziehung, Volks- und Berufsbildung "
                 "nach dem Freistellungsbescheid des Finanzamtes Musterstadt, StNr. 12/345/67890, vom 14.03.2024 für "
                 "den letzten Veranlagungszeitraum 2021 bis 2023 von der Körperschaftsteuer und der Gewerbesteuer "
                 "befreit. Bis 300 € genügen dieses Schreiben und Ihr Kontoauszug als Nachweis für das Finanzamt."_s);
        // One pledge with a fixed amount and no rate per lap, so the total is exactly the cents
        // passed in.
        const auto letter = [](qint64 cents) {
            documents::SponsorLetter l;
            l.sponsor = u"Oma Ilse"_s;
            l.address = u"Lindenweg 1\n12345 Stadt"_s;
            l.pledges = {{7, u"Max Muster"_s, 10, 0, cents, std::nullopt, cents}};
            return l;
        };
        // The limit from both sides: 300,00 € still carries the note and 300,01 € does not. The
        // letter over 0 € has none either, as there is no donation to prove.
        const QStringList texts3 =
            pages(documents::RenderSponsorLetters({letter(30000), letter(30001), letter(0)}, texts));
        QCOMPARE(texts3.size(), 3);
        QVERIFY(withoutBlanks(texts3[0]).contains(withoutBlanks(texts.donationNote)));
        QVERIFY(!texts3[1].contains(u"EStDV"_s));
        QVERIFY(!texts3[2].contains(u"EStDV"_s));
        payments::ReceiptSettings incomplete = receiptSettings();
        incomplete.purposes.clear();
        QCOMPARE(messageOf([&] { documents::SimplifiedDonationNote(incomplete); }),
                 u"Für Zuwendungsbestätigungen fehlen noch Angaben des Vereins: Zwecke."_s);
    }

    // Each document's lines on each page, compared whole after blanks are simplified: the
    // layout puts the count, the name and the amount each on a line of its own.
    void pageContents_data()
    {
        // Pages count from 1. An entry of lines has to equal a whole simplified line, whereas an
        // entry of absent may not occur anywhere in the page's text, not even inside a word.
        QTest::addColumn<QString>("document");
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("absent");
        const QString title = u"Sponsorenlauf 2026 der Goethe-Schule"_s;
        const QString date = u"12. Juni 2026"_s;

        // Number 3 stands second in the sample data, so its place on page 1 shows the sorting. Its
        // single lap needs the singular "Runde".
        QTest::newRow("certificate, lowest number first") << u"certificates"_s << 1
                                                          << QStringList{u"URKUNDE"_s,
                                                                         title,
                                                                         u"Jonas Müller"_s,
                                                                         u"Startnummer 3 · Klasse 6a"_s,
                                                                         u"1"_s,
                                                                         u"gelaufene Runde"_s,
                                                                         u"Erlaufene Spenden: 1.500,00 €"_s,
                                                                         date,
                                                                         u"Datum Unterschrift"_s}
                                                          << QStringList{};
        QTest::newRow("certificate without a name")
            << u"certificates"_s << 2
            << QStringList{u"Startnummer 7"_s, u"17"_s, u"gelaufene Runden"_s, u"Erlaufene Spenden: 0,00 €"_s}
            << QStringList{u"Klasse"_s};
        // Runner 9 has no laps and takes no page, so runner 12 follows directly after runner 7.
        QTest::newRow("certificate after a runner without laps")
            << u"certificates"_s << 3
            << QStringList{u"Anna Schmidt"_s, u"Startnummer 12 · Klasse 5b"_s, u"23"_s, u"Erlaufene Spenden: 46,00 €"_s}
            << QStringList{u"Becker"_s};
        // Here the money is std::nullopt and the donations line is gone, unlike runner 7, whose 0
        // is printed as 0,00 €.
        QTest::newRow("certificate without sponsors")
            << u"certificates"_s << 5 << QStringList{u"Startnummer 2999 · Klasse 7c"_s, u"4"_s}
            << QStringList{u"Spenden"_s, u"€"_s};

        // A rate or fixed amount of 0 and an absent cap are printed as a dash. "Seite" must not
        // occur, because only letters of more than one page are numbered.
        QTest::newRow("letter to the first Oma")
            << u"letters"_s << 1
            << QStringList{title,
                           u"Datum"_s,
                           date,
                           u"Oma"_s,
                           u"Ilse Schmidt"_s,
                           u"Lindenweg 3"_s,
                           u"12345 Musterstadt"_s,
                           u"Abrechnung Ihrer Zusagen – "_s + title,
                           u"Teilnehmer Runden je Runde Festbetrag Höchstbetrag Betrag"_s,
                           u"Anna Schmidt (Nr. 12) 23 2,00 € – – 46,00 €"_s,
                           u"Jonas Müller (Nr. 3) 1 1.000,00 € 500,00 € 1.500,00 € 1.500,00 €"_s,
                           u"Gesamtbetrag 1.546,00 €"_s,
                           u"IBAN DE02 1203 0000 0000 2020 51, Verwendungszweck \"Sponsorenlauf\"."_s,
                           u"Mit freundlichen Grüßen"_s}
            << QStringList{u"Seite"_s, u"Gerda"_s};
        // The two sponsors share a name but not an address and must not be merged; the absent text
        // belongs to the first one's address. The CR LF line ends of this address must leave no
        // trace.
        QTest::newRow("letter to the second Oma") << u"letters"_s << 2
                                                  << QStringList{u"Oma"_s,
                                                                 u"Gerda Müller"_s,
                                                                 u"Am Bach 7"_s,
                                                                 u"54321 Beispielhausen"_s,
                                                                 u"Nr. 7 17 – 10,00 € – 10,00 €"_s,
                                                                 u"Gesamtbetrag 10,00 €"_s}
                                                  << QStringList{u"Ilse"_s};
        QTest::newRow("long letter, first page")
            << u"letters"_s << 3
            << QStringList{u"Bäckerei Krümel GmbH"_s, u"Hauptstraße 1"_s,
                           u"Teilnehmer Runden je Runde Festbetrag Höchstbetrag Betrag"_s,
                           u"Läufer 1 (Nr. 1) 1 0,50 € – – 0,50 €"_s, u"Seite 1 von 3"_s}
            << QStringList{u"Gesamtbetrag"_s, u"Mit freundlichen Grüßen"_s};
        // Continuation pages repeat the sponsor and the table's heading but neither date nor
        // salutation. The total waits for the last page.
        QTest::newRow("long letter, table continued")
            << u"letters"_s << 4
            << QStringList{u"Bäckerei Krümel GmbH"_s, u"Teilnehmer Runden je Runde Festbetrag Höchstbetrag Betrag"_s,
                           u"Seite 2 von 3"_s}
            << QStringList{u"Datum"_s, u"Guten Tag,"_s};
        QTest::newRow("long letter, last page")
            << u"letters"_s << 5
            << QStringList{u"Teilnehmer Runden je Runde Festbetrag Höchstbetrag Betrag"_s,
                           u"Läufer 60 (Nr. 60) 60 0,50 € – – 30,00 €"_s, u"Gesamtbetrag 915,00 €"_s,
                           u"Mit freundlichen Grüßen"_s, u"Seite 3 von 3"_s}
            << QStringList{};
        // The rate alone would give 101 * 100.000 €, far above the cap of 1.000.000 €, which is
        // the amount the sample carries and the letter prints.
        QTest::newRow("letter with a long address")
            << u"letters"_s << 6
            << QStringList{u"z. Hd. Frau Prof. Dr. Eleonore Bergmann-Schwarzenberger"_s, u"Vorstand"_s,
                           u"Hinterhaus, 3. Obergeschoss, links"_s, u"12345 Musterstadt-Nord"_s,
                           u"Gesamtbetrag 1.000.000,00 €"_s}
            << QStringList{u"Seite"_s};
    }
    void pageContents()
    {
        REQUIRE_POPPLER();
        QFETCH(QString, document);
        QFETCH(int, page);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, absent);
        const QStringList texts = pages(document == u"letters" ? letters_ : certificates_);
        // Protects the index below. It also fails when pdftotext gave nothing, since the list is
        // then empty.
        QVERIFY(page <= texts.size());
        const QStringList found = simplifiedLines(texts[page - 1]);
        for (const QString &line : lines)
            QVERIFY2(found.contains(line), qPrintable(u"missing line \""_s + line + u"\" in:\n"_s + found.join(u'\n')));
        for (const QString &text : absent)
            QVERIFY2(!texts[page - 1].contains(text), qPrintable(u"unexpected \""_s + text + u'"'));
    }

    // A letter whose total is 0,00 € thanks instead of asking for a transfer; any amount, even a
    // cent, gets the closing text. Each row is one page of one document of four letters.
    void zeroLetters_data()
    {
        QTest::addColumn<QString>("zeroText"); // empty: the default
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("zero");
        QTest::addColumn<QString>("total");
        const QString custom = u"Diesmal ist nichts zu zahlen.\n\nDanke, Ihr Förderverein"_s;
        // Each case runs with the built-in text and with the user's own; the tag keeps the row
        // names apart.
        for (const QString &zeroText : {QString(), custom}) {
            const QByteArray tag = zeroText.isEmpty() ? "default: " : "own text: ";
            QTest::newRow(tag + "runner without laps") << zeroText << 1 << true << u"0,00 €"_s;
            QTest::newRow(tag + "something to pay") << zeroText << 2 << false << u"12,50 €"_s;
            QTest::newRow(tag + "one cent") << zeroText << 3 << false << u"0,01 €"_s;
            QTest::newRow(tag + "two pledges, both nothing") << zeroText << 4 << true << u"0,00 €"_s;
        }
    }
    void zeroLetters()
    {
        REQUIRE_POPPLER();
        QFETCH(QString, zeroText);
        QFETCH(int, page);
        QFETCH(bool, zero);
        QFETCH(QString, total);
        documents::DocumentTexts texts = samples::Texts();
        // In the default rows the member is left alone, so the letter is compared with the text
        // DocumentTexts brings along.
        if (!zeroText.isEmpty())
            texts.zeroLetterText = zeroText;
        // Letter n is on page n. 0 laps at 250 cents make 0, 5 laps make 1250, and 1 lap at 1 cent
        // makes the smallest amount that must still ask for payment. The last letter has two
        // pledges that both come to nothing.
        const std::vector<documents::SponsorLetter> letters{
            {u"Oma"_s, u"Am Bach 7"_s, {{7, u"Lea Becker"_s, 0, 250, 0, std::nullopt, 0}}},
            {u"Opa"_s, u"Am Bach 8"_s, {{8, u"Tom Becker"_s, 5, 250, 0, std::nullopt, 1250}}},
            {u"Tante"_s, u"Am Bach 9"_s, {{9, u"Mia Becker"_s, 1, 1, 0, std::nullopt, 1}}},
            {u"Onkel"_s,
             u"Am Bach 10"_s,
             {{7, u"Lea Becker"_s, 0, 100, 0, std::nullopt, 0}, {9, u"Mia Becker"_s, 1, 0, 0, std::nullopt, 0}}},
        };
        const QStringList printedPages = pages(documents::RenderSponsorLetters(letters, texts));
        QCOMPARE(printedPages.size(), 4);
        const QStringList lines = simplifiedLines(printedPages[page - 1]);
        // Joined into one line, so that a text the layout has wrapped can be searched for as a
        // whole.
        const QString flowing = lines.join(u' ');
        QVERIFY2(lines.contains(u"Gesamtbetrag "_s + total), qPrintable(flowing));
        // Lines of the texts as printed, blank lines left out.
        const auto printed = [](const QString &text) { return simplifiedLines(text).join(u' '); };
        // Each letter must carry exactly one of the two texts: both comparisons hang on the same
        // flag, once as it is and once negated.
        QCOMPARE(flowing.contains(printed(texts.zeroLetterText)), zero);
        QCOMPARE(flowing.contains(printed(texts.letterText)), !zero);
        // Nobody with nothing to pay is asked for a transfer or given the bank details.
        QCOMPARE(flowing.contains(u"Bitte überweisen"_s), !zero);
        QCOMPARE(flowing.contains(u"IBAN"_s), !zero);
    }

    // Six runners less the one without laps make five certificates; the letters take 1 + 1 + 3 + 1
    // pages. The page numbers in the data rows rest on these counts.
    void pageCounts()
    {
        REQUIRE_POPPLER();
        QCOMPARE(pages(certificates_).size(), 5);
        QCOMPARE(pages(letters_).size(), 6);
    }

    // Every pledge of the long letter is listed once, in order, across its three pages.
    void continuedTableListsEveryPledgeOnce()
    {
        REQUIRE_POPPLER();
        const QStringList texts = pages(letters_);
        // Skips the two letters before it and takes pages 3 to 5, which belong to the bakery.
        const QString letter = texts.mid(2, 3).join(u'\n');
        static const QRegularExpression row(u"Läufer (\\d+) \\(Nr\\. (\\d+)\\)"_s);
        QList<int> numbers;
        for (auto match = row.globalMatch(letter); match.hasNext();)
            numbers.append(match.next().captured(1).toInt());
        QList<int> expected;
        for (int n = 1; n <= samples::kBakeryPledges; ++n)
            expected.append(n);
        // Comparing the lists in order finds a row lost or repeated at a page break as well as two
        // that changed places.
        QCOMPARE(numbers, expected);
    }

    // Words of long names and addresses are wrapped or shrunk, never pushed off the page or
    // over the frame of a certificate.
    void textStaysInsideMargins_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<double>("marginMm");
        QTest::newRow("certificates, inside the frame") << u"certificates"_s << 15.0;
        QTest::newRow("letters") << u"letters"_s << 10.0;
    }
    void textStaysInsideMargins()
    {
        REQUIRE_POPPLER();
        QFETCH(QString, document);
        QFETCH(double, marginMm);
        const QList<BoxedPage> boxed = boxes(document == u"letters" ? letters_ : certificates_);
        QVERIFY(!boxed.isEmpty());
        const double margin = marginMm * kPointsPerMm;
        int words = 0;
        for (const BoxedPage &page : boxed) {
            // Rounded to whole millimetres, because a page size in points does not come out at
            // exactly 210 by 297 mm.
            QCOMPARE(qRound(page.size.width() / kPointsPerMm), 210);
            QCOMPARE(qRound(page.size.height() / kPointsPerMm), 297);
            const QRectF inside(margin, margin, page.size.width() - 2 * margin, page.size.height() - 2 * margin);
            for (const Word &word : page.words) {
                ++words;
                QVERIFY2(inside.contains(word.box),
                         qPrintable(u"\"%1\" on page %2 leaves the margins"_s.arg(word.text).arg(word.page)));
            }
        }
        // Without words the loop above would pass without having tested anything.
        QVERIFY(words > 100);
    }

    // Sponsor and address lie in the window of a DL envelope (DIN 5008 form B: 20 mm from the
    // left, 45 mm from the top, 85 x 45 mm), however many lines the address has.
    void addressInEnvelopeWindow_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("short address") << 1 << QStringList{u"Oma"_s, u"Ilse"_s, u"Lindenweg"_s, u"12345"_s};
        QTest::newRow("address of CR LF lines") << 2 << QStringList{u"Oma"_s, u"Gerda"_s, u"Bach"_s, u"54321"_s};
        // The words must match as pdftotext separates them, at blanks, which is why the comma
        // belongs to one of them.
        QTest::newRow("address too long for the window at full size")
            << 6
            << QStringList{u"Förderverein"_s, u"Bergmann-Schwarzenberger"_s, u"Obergeschoss,"_s, u"Musterallee"_s,
                           u"Musterstadt-Nord"_s};
    }
    void addressInEnvelopeWindow()
    {
        REQUIRE_POPPLER();
        QFETCH(int, page);
        QFETCH(QStringList, words);
        const QList<BoxedPage> boxed = boxes(letters_);
        QVERIFY(page <= boxed.size());
        const QRectF window(20 * kPointsPerMm, 45 * kPointsPerMm, 85 * kPointsPerMm, 45 * kPointsPerMm);
        for (const QString &wanted : words) {
            // Finds the first match in pdftotext's order. A wanted word must therefore not occur
            // on the page before the address.
            const auto found = std::find_if(boxed[page - 1].words.begin(), boxed[page - 1].words.end(),
                                            [&](const Word &word) { return word.text == wanted; });
            QVERIFY2(found != boxed[page - 1].words.end(), qPrintable(wanted));
            QVERIFY2(window.contains(found->box), qPrintable(wanted + u" outside the window"_s));
        }
    }

    // The long names themselves are all there (wrapped, but no letter lost).
    void longNamesComplete_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("text");
        QTest::newRow("certificate, name of many words")
            << u"certificates"_s << 4
            << u"Maximiliane-Josephine Alexandra Konstantina von und zu "
               u"Hohenzollern-Sigmaringen-Oberlausitz-Niederrhein-Westfalen"_s;
        QTest::newRow("certificate, one word wider than the page")
            << u"certificates"_s << 5
            << u"Donaudampfschifffahrtselektrizitätenhauptbetriebswerkbauunterbeamtengesellschaft"_s;
        QTest::newRow("certificate, long class")
            << u"certificates"_s << 4 << u"Klasse Arbeitsgemeinschaft Leichtathletik und Ausdauerlauf der Oberstufe"_s;
        QTest::newRow("letter, long sponsor")
            << u"letters"_s << 6
            << u"Förderverein der Freundinnen und Freunde des Goethe-Gymnasiums Musterstadt-Nord e. V."_s;
    }
    void longNamesComplete()
    {
        REQUIRE_POPPLER();
        QFETCH(QString, document);
        QFETCH(int, page);
        QFETCH(QString, text);
        const QList<BoxedPage> boxed = boxes(document == u"letters" ? letters_ : certificates_);
        QVERIFY(page <= boxed.size());
        // A long word broken over two lines arrives as two words. Joining them all without blanks,
        // and removing the blanks from the wanted text as well, makes the breaks vanish while a
        // lost letter would still show.
        QString joined;
        for (const Word &word : boxed[page - 1].words)
            joined += word.text;
        QString wanted = text;
        wanted.remove(u' ');
        QVERIFY2(joined.contains(wanted), qPrintable(joined));
    }

    // The longest texts the lists let through, without a blank and in the widest letters of the
    // font: first name, name and class of 100 characters each on a certificate. Each shows
    // whole, inside the frame, below the title and above what follows it.
    void longestTextsOnCertificate()
    {
        REQUIRE_POPPLER();
        // The letters also serve as marks: the loop below knows the name by M and W and the class
        // by Æ. Another text on the page with one of these letters would distort the measured
        // extents.
        const QString firstName(100, u'M'), name(100, u'W'), className(100, u'\u00C6');
        const QByteArray pdf =
            documents::RenderCertificates({{3000, firstName, name, className, 123, 123456}}, samples::Texts());
        const QList<BoxedPage> boxed = boxes(pdf);
        QCOMPARE(boxed.size(), 1);
        const BoxedPage &page = boxed.first();
        const double frame = 15 * kPointsPerMm;
        const QRectF inside(frame, frame, page.size.width() - 2 * frame, page.size.height() - 2 * frame);
        // The page begins with the heading and the event's title.
        const QStringList title = QStringList{u"URKUNDE"_s} + samples::Texts().title.split(u' ');
        QVERIFY(page.words.size() > title.size());
        QString joined;
        // Tops start far below any page and bottoms at 0, so the first matching word replaces
        // them. If "Startnummer" were not found, numberTop would stay at 1e9 and the test of
        // classTop would fail.
        double titleBottom = 0, nameTop = 1e9, nameBottom = 0, classTop = 1e9, classBottom = 0;
        double numberTop = 1e9, forTop = 1e9;
        for (qsizetype i = 0; i < title.size(); ++i) {
            QCOMPARE(page.words[i].text, title[i]);
            titleBottom = std::max(titleBottom, page.words[i].box.bottom());
        }
        for (const Word &word : page.words) {
            QVERIFY2(inside.contains(word.box), qPrintable(u"\"%1\" leaves the frame"_s.arg(word.text)));
            joined += word.text;
            // A name of 200 letters wraps into several words; the smallest top and the largest
            // bottom together span all its lines.
            if (word.text.contains(u'M') || word.text.contains(u'W')) {
                nameTop = std::min(nameTop, word.box.top());
                nameBottom = std::max(nameBottom, word.box.bottom());
            }
            if (word.text.contains(u'\u00C6')) {
                classTop = std::min(classTop, word.box.top());
                classBottom = std::max(classBottom, word.box.bottom());
            }
            if (word.text == u"Startnummer")
                numberTop = std::min(numberTop, word.box.top());
            if (word.text == u"für")
                forTop = std::min(forTop, word.box.top());
        }
        QVERIFY2(joined.contains(firstName + name), qPrintable(joined));
        QVERIFY2(joined.contains(u"Klasse"_s + className), qPrintable(joined));
        QVERIFY(titleBottom > 0);
        // The rule under the title lies at 92 mm.
        QVERIFY2(titleBottom < 92 * kPointsPerMm, qPrintable(QString::number(titleBottom / kPointsPerMm)));
        QVERIFY2(nameTop > 92 * kPointsPerMm, qPrintable(QString::number(nameTop / kPointsPerMm)));
        // Down the page come the title's rule, the name, the start number with the class, and then
        // the line with "für"; no part may run into the next.
        QVERIFY2(nameBottom <= numberTop, qPrintable(u"%1 / %2"_s.arg(nameBottom).arg(numberTop)));
        QVERIFY2(classTop >= numberTop && classBottom <= forTop,
                 qPrintable(u"%1 %2 / %3"_s.arg(classTop).arg(classBottom).arg(forTop)));
    }

    // A sponsor of 100 characters and an address of six lines of 100 characters, each without a
    // blank, and a runner's name of twice 100: the address stays whole in the envelope's window
    // (below the title's rule, above the letter's text), the name whole in its table row.
    void longestTextsInLetter()
    {
        REQUIRE_POPPLER();
        // Each line repeats a letter of its own, so even a fragment of a wrapped line can be
        // traced back to the line it came from.
        const QStringList lines{QString(100, u'W'), QString(100, u'M'),      QString(100, u'@'),
                                QString(100, u'%'), QString(100, u'\u0152'), QString(100, u'\u00C6')};
        const QString sponsor(100, u'\u00D8');
        const QString runner = QString(100, u'Q') + u' ' + QString(100, u'\u00D6');
        // 12 laps at 150 cents plus 500 make the 2300 given as the amount.
        const QByteArray pdf = documents::RenderSponsorLetters(
            {{sponsor, lines.join(u'\n'), {{3000, runner, 12, 150, 500, std::nullopt, 2300}}}}, samples::Texts());
        const QList<BoxedPage> boxed = boxes(pdf);
        QCOMPARE(boxed.size(), 1);
        const BoxedPage &page = boxed.first();
        const double margin = 10 * kPointsPerMm;
        const QRectF inside(margin, margin, page.size.width() - 2 * margin, page.size.height() - 2 * margin);
        const QRectF window(20 * kPointsPerMm, 45 * kPointsPerMm, 85 * kPointsPerMm, 45 * kPointsPerMm);
        QString address, joined;
        double bodyTop = 1e9;
        for (const Word &word : page.words) {
            QVERIFY2(inside.contains(word.box), qPrintable(u"\"%1\" leaves the page"_s.arg(word.text)));
            joined += word.text;
            // Asks whether the line contains the word and not the reverse, because a line broken
            // by the layout arrives in pieces.
            const bool inAddress =
                std::any_of(lines.begin(), lines.end(), [&](const QString &line) { return line.contains(word.text); })
                || sponsor.contains(word.text);
            if (inAddress) {
                QVERIFY2(window.contains(word.box), qPrintable(u"\"%1\" outside the window"_s.arg(word.text)));
                address += word.text;
            }
            if (word.text == u"Abrechnung")
                bodyTop = std::min(bodyTop, word.box.top());
        }
        // All 700 characters in their order: a letter dropped, doubled or moved by the wrapping
        // breaks the equality.
        QCOMPARE(address, sponsor + lines.join(QString()));
        QVERIFY2(joined.contains(runner.simplified().remove(u' ') + u"(Nr.3000)"_s), qPrintable(joined));
        // "Abrechnung" begins the text under the address. It must lie below the window, or it
        // would show through the envelope.
        QVERIFY(bodyTop > window.bottom());
    }

    // The font is embedded and used throughout: no substitute appears in the font list.
    void fontsEmbedded_data()
    {
        QTest::addColumn<QString>("document");
        QTest::newRow("certificates") << u"certificates"_s;
        QTest::newRow("letters") << u"letters"_s;
    }
    void fontsEmbedded()
    {
        REQUIRE_POPPLER();
        QFETCH(QString, document);
        const QString list = poppler(u"pdffonts"_s, {}, document == u"letters" ? letters_ : certificates_);
        // The first two lines of the listing are the column headings and a rule.
        QStringList fonts = list.split(u'\n', Qt::SkipEmptyParts).mid(2);
        // An empty listing, as from a failed pdffonts, would otherwise pass the loop untested.
        QVERIFY(!fonts.isEmpty());
        for (const QString &font : fonts) {
            const QStringList columns = font.simplified().split(u' ');
            // When only the used characters of a font are embedded, its name carries a tag and a
            // plus sign in front, so both spellings are accepted.
            QVERIFY2(columns.value(0).contains(u"+LiberationSans") || columns.value(0).startsWith(u"LiberationSans"),
                     qPrintable(font));
            QVERIFY2(font.contains(u" yes "), qPrintable(u"not embedded: "_s + font));
        }
    }

    // Without the font the documents are refused, not set in whatever fontconfig offers
    // instead; the sample program stands in for the batch tool, and writes nothing then.
    void missingFontIsAnError()
    {
        QTemporaryDir dir;
        QFile config(dir.filePath(u"fonts.conf"_s));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // Names a cache folder but no folder with fonts, so a program using this configuration
        // finds none. The cache goes to the temporary folder and disappears with it.
        const QByteArray noFonts = "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" + QFile::encodeName(dir.path())
            + "/cache</cachedir></fontconfig>\n";
        QCOMPARE(config.write(noFonts), noFonts.size());
        config.close();
        QProcess process;
        // Starts from the full environment, as the program needs the rest of it to run. Only the
        // child process gets the changed setting; fonts in this test stay as they are.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"FONTCONFIG_FILE"_s, config.fileName());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(RENDER_SAMPLES), {dir.filePath(u"u.pdf"_s), dir.filePath(u"b.pdf"_s)});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()).trimmed(),
                 u"Die Schrift \"Liberation Sans\" ist nicht installiert (Paket fonts-liberation2)."_s);
        // The certificates are asked for first, yet not even their file may be left behind.
        QVERIFY(!QFile::exists(dir.filePath(u"u.pdf"_s)));
        QVERIFY(!QFile::exists(dir.filePath(u"b.pdf"_s)));
    }

    // A document without a page is refused. A list whose only runner has no laps counts as empty
    // just like a list without entries.
    void nothingToRender()
    {
        const std::vector<documents::CertificateEntry> noLaps{{5, u"Lea"_s, u"Becker"_s, {}, 0, std::nullopt}};
        QVERIFY_THROWS_EXCEPTION(platform::AppError, documents::RenderCertificates(noLaps, samples::Texts()));
        QVERIFY_THROWS_EXCEPTION(platform::AppError, documents::RenderSponsorLetters({}, samples::Texts()));
    }

    // What the class teachers get: paid pledges and paid-up sponsors left out, a sponsor's payment
    // used up in the list's order, runners by surname then first name, "ohne Klasse" last.
    void cashLists()
    {
        const CashEvent event = cashEvent();
        const std::vector<documents::CashListClass> classes = documents::CashLists(event.settlement, event.ledger);
        QStringList got;
        for (const documents::CashListClass &list : classes) {
            // Flattens the nested lists into one text per class and sponsor row. The two numbers
            // at the end are cents still open and cents owed.
            got.append(u"["_s + list.label + u"] "_s + QString::number(list.open()));
            for (const documents::CashListRunner &runner : list.runners)
                for (const documents::CashListSponsor &sponsor : runner.sponsors)
                    got.append(QStringLiteral("%1 %2 %3: %4 %5 %6/%7")
                                   .arg(runner.number)
                                   .arg(runner.name, runner.firstName)
                                   .arg(sponsor.number)
                                   .arg(sponsor.sponsor)
                                   .arg(sponsor.open)
                                   .arg(sponsor.owed));
        }
        // Class 4a adds up to 500 + 1000 + 500 + 300 = 2300. Runner 9 has empty names, hence the
        // two blanks before the colon, and sorts ahead of runner 5; their 400 and 300 make the
        // 700.
        QCOMPARE(got,
                 (QStringList{
                     u"[4a] 2300"_s,
                     u"6 Ärger Ute: 1 Oma Müller 500/500"_s,
                     u"3 Müller Anna: 1 Oma Müller 1000/1000"_s,
                     u"1 Zorn Anna: 2 Bäcker 500/500"_s,
                     u"1 Zorn Anna: 4 Tante 300/300"_s,
                     u"[ohne Klasse] 700"_s,
                     u"9  : 5 Nachbar 400/400"_s,
                     u"5 Abel Eva: 4 Tante 300/300"_s,
                 }));
    }

    void cashListsRendered()
    {
        REQUIRE_POPPLER();
        const CashEvent event = cashEvent();
        const QStringList texts =
            pages(documents::RenderCashLists(documents::CashLists(event.settlement, event.ledger), u"Lauf 2026"_s));
        QCOMPARE(texts.size(), 2);
        const QStringList first = simplifiedLines(texts[0]);
        QCOMPARE(first.value(0), u"Lauf 2026"_s);
        QCOMPARE(first.value(1), u"Kassenliste Klasse 4a"_s);
        // A runner's name is printed on the first of the rows only, so the second sponsor of
        // runner 1 stands without it.
        const QStringList rows{
            u"Läufer/in (Startnr.) Nr Sponsor Betrag Offen erhalten"_s,
            u"Ärger, Ute (6) 1 Oma Müller 5,00 € 5,00 €"_s,
            u"Müller, Anna (3) 1 Oma Müller 10,00 € 10,00 €"_s,
            u"Zorn, Anna (1) 2 Bäcker 5,00 € 5,00 €"_s,
            u"4 Tante 3,00 € 3,00 €"_s,
            u"Offen zusammen: 23,00 €"_s,
            u"Seite 1 von 1"_s,
        };
        // Compares the last seven lines, from the table's heading to the page number, and leaves
        // open what stands between the list's title and the table.
        QCOMPARE(first.mid(first.size() - rows.size()), rows);
        const QStringList second = simplifiedLines(texts[1]);
        QCOMPARE(second.value(1), u"Kassenliste ohne Klasse"_s);
        // Without a name the start number takes its place; the 5 after it is the sponsor's number.
        QVERIFY2(second.contains(u"Startnummer 9 5 Nachbar 4,00 € 4,00 €"_s), qPrintable(second.join(u'\n')));
        QVERIFY(second.contains(u"Abel, Eva (5) 4 Tante 3,00 € 3,00 €"_s));
    }

    // A class longer than a page goes on over as many as it needs; a runner's rows stay together.
    void cashListsOverPages()
    {
        REQUIRE_POPPLER();
        documents::CashListClass list{u"5c"_s, {}};
        // 15 runners with three sponsors at 100 cents each make 45 rows and the 45,00 € expected
        // on the last page.
        for (int n = 1; n <= 15; ++n) {
            documents::CashListRunner runner{n, QStringLiteral("Name%1").arg(n, 2, 10, QChar(u'0')), u"Vor"_s, {}};
            // Sponsor numbers are unique across runners: runner 2 has 20 to 22, runner 15 has 150
            // to 152.
            for (int s = 0; s < 3; ++s)
                runner.sponsors.push_back({n * 10 + s, QStringLiteral("Sponsor %1").arg(n * 10 + s), 100, 100});
            list.runners.push_back(runner);
        }
        const QStringList texts = pages(documents::RenderCashLists({list}, QString()));
        QCOMPARE(texts.size(), 2);
        QVERIFY(texts[0].contains(u"Seite 1 von 2"_s));
        QVERIFY(texts[1].contains(u"Seite 2 von 2"_s));
        QVERIFY(texts[1].contains(u"Kassenliste Klasse 5c"_s));
        QVERIFY(texts[1].contains(u"Offen zusammen: 45,00 €"_s));
        QVERIFY(!texts[0].contains(u"Offen zusammen"_s));
        // Every sponsor once, and each runner's three rows on one page.
        for (int n = 1; n <= 15; ++n) {
            const QString name = QStringLiteral("Name%1, Vor (%2)").arg(n, 2, 10, QChar(u'0')).arg(n);
            // Picks the page that has the name; the next check proves that the other one does not.
            const int page = texts[0].contains(name) ? 0 : 1;
            QVERIFY2(texts[page].contains(name) && !texts[1 - page].contains(name), qPrintable(name));
            // The blank after the number keeps "Sponsor 10 " from being found in "Sponsor 100 ".
            for (int s = 0; s < 3; ++s)
                QVERIFY(texts[page].contains(QStringLiteral("Sponsor %1 ").arg(n * 10 + s)));
        }
        QVERIFY_THROWS_EXCEPTION(platform::AppError, documents::RenderCashLists({}, QString()));
    }
};

// Creates the application object before the first slot runs. With Qt GUI linked, as QImage
// requires, this object has the GUI support that Qt's font handling needs.
QTEST_MAIN(TestDocuments)
#include "test_documents.moc"
