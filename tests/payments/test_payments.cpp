/*
 * Exercises the way of a sponsor's money through the program: checked bank details and references,
 * the QR payment code, the ledger that matches bookings to sponsors, the exported tables and the
 * donation receipts. Most ledger tests start from the same small event, change its ledger by hand
 * and read the result back as one line of text, which makes a whole state comparable at once. What
 * must outlast a session is checked by giving the ledger's manual assignments to a newly built
 * one. Refusals are compared by their message, so a changed wording fails here too. Each test
 * builds its own data, so their order does not matter.
 */
#include "output/textfile.h"
#include "payments/account.h"
#include "payments/cash.h"
#include "payments/certifiable.h"
#include "payments/ledger.h"
#include "payments/matching.h"
#include "payments/mod97.h"
#include "payments/paymentcode.h"
#include "payments/paymenttables.h"
#include "payments/receiptregister.h"
#include "payments/receiptsettings.h"
#include "payments/reference.h"
#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;
using payments::Assignment;
using payments::Booking;
using payments::Ledger;
using payments::PaymentStatus;
using payments::Share;
using payments::Statement;

namespace {

// The error's message, or empty when body does not throw.
template <typename Body>
QString messageOf(Body &&body)
{
    // An exception of another type is not caught here. It leaves the helper and fails the test, so
    // a wrong kind of error cannot pass as the expected message.
    try {
        body();
    } catch (const platform::AppError &e) {
        return e.message();
    }
    return QString();
}

// The parameters put the text before the IBAN, while the braces below fill the IBAN first. Both
// are strings, so the compiler would not notice if they were swapped. A date that is not ISO would
// silently become an invalid QDate.
Booking booking(const QString &date, qint64 cents, const QString &name, const QString &text,
                const QString &iban = QString())
{
    return {QDate::fromString(date, Qt::ISODate), cents, name, iban, text, QString(), 0};
}

// The statements and sponsors of a small event, code K7Q2:
// 0 a reference to sponsor 1; 1 references to 42 and 12 (both in the list);
// 2 no reference, payer Erika Mustermann; 3 a reference to 4 and one with wrong check digits;
// 4 a reference to 9999, whom the list does not hold; 5 a text a spreadsheet would run.
std::vector<Statement> eventStatements()
{
    // The tests address these bookings by position across both statements: 0 to 2 come from a.xml,
    // 3 to 5 from b.csv. The days never go backwards, so reading order and order by date agree.
    // Inserting a booking shifts the numbers used throughout.
    return {{u"a.xml"_s,
             {booking(u"2024-03-01"_s, 4600, u"Müller, Hans"_s, u"Lauf RF39 K7Q2 0001"_s, u"DE02120300000000202051"_s),
              booking(u"2024-03-01"_s, 3000, u"Autohaus Weiß"_s, u"RF96K7Q20042 RF33K7Q20012"_s),
              booking(u"2024-03-02"_s, 2000, u"ERIKA MUSTERMANN"_s, u"Spende Lauf"_s)}},
            {u"b.csv"_s,
             {booking(u"2024-03-02"_s, 1000, u"Gabi Schön"_s, u"RF55K7Q20004 RF99K7Q29999"_s),
              booking(u"2024-03-03"_s, 500, u"X"_s, u"RF44K7Q29999"_s),
              booking(u"2024-03-03"_s, 7000, u"@Firma"_s, u"=SUMME(A1)"_s)}}};
}

std::vector<payments::SponsorDue> eventSponsors()
{
    // Number 42 stands first although the expected texts begin with 1, so the ledger's sorting by
    // number is checked along the way. The amounts of 42 and 12 add up to 1450 + 1550 = 3000
    // cents, exactly the booking that names both.
    return {{42, u"Autohaus Weiß"_s, QString(), 1450},
            {1, u"Hans Müller"_s, u"Hauptstr. 1\n12345 Stadt"_s, 4600},
            {2, u"Erika Mustermann"_s, QString(), 2000},
            {4, u"Gabi Schön"_s, QString(), 2500},
            {5, u"-Minus e.V."_s, QString(), 0},
            {7, u"Überzahler"_s, QString(), 100},
            {12, u"Autohaus Weiß KG"_s, u"Ring 2; Hof"_s, 1550}};
}

Ledger eventLedger()
{
    // Built anew on each call and without manual assignments, so a test may change its ledger
    // without touching another's.
    return Ledger(u"K7Q2"_s, eventSponsors(), eventStatements());
}

QString statusLine(const Ledger &ledger)
{
    // One entry per sponsor as number, paid, due and status, in cents: "4:1000/2500 teilweise"
    // means 10,00 of 25,00 has come in.
    QStringList parts;
    for (const payments::SponsorAccount &a : ledger.sponsors())
        parts.append(QStringLiteral("%1:%2/%3 %4")
                         .arg(a.number)
                         .arg(a.paid)
                         .arg(a.amount)
                         .arg(payments::PaymentStatusText(a.status)));
    return parts.join(u", "_s);
}

QString assignmentLine(const Ledger &ledger)
{
    // A booking with shares reads like "von Hand 42=1450 12=1550", the shares in the order the
    // ledger holds them. One without shares is just its state, such as "mehrdeutig".
    QStringList parts;
    for (const payments::LedgerBooking &b : ledger.bookings()) {
        QString part = payments::AssignmentText(b.assignment);
        for (const Share &s : b.shares)
            part += u' ' + QString::number(s.sponsor) + u'=' + QString::number(s.amount);
        parts.append(part);
    }
    return parts.join(u", "_s);
}

QByteArray unzipMember(const QString &archive, const QString &member)
{
    // Needs the unzip program on the path; -p writes the member to standard output. A missing
    // program, a run over ten seconds or a failing exit code gives an empty array, and the
    // comparisons that follow then fail.
    QProcess unzip;
    unzip.start(u"unzip"_s, {u"-p"_s, archive, member});
    if (!unzip.waitForFinished(10000) || unzip.exitCode() != 0)
        return {};
    return unzip.readAllStandardOutput();
}

// The cells of a sheet: reference -> value ("s:" shared string, "n:" number) and "#" style.
QMap<QString, QString> sheetCells(const QByteArray &xml, const QStringList &strings)
{
    QMap<QString, QString> cells;
    QXmlStreamReader reader(xml);
    QString ref, type, style;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"c") {
            // The reference, type and style are attributes of the cell, while its value comes
            // later in a child element. They are remembered here until that element is reached.
            ref = reader.attributes().value(u"r"_s).toString();
            type = reader.attributes().value(u"t"_s).toString();
            style = reader.attributes().value(u"s"_s).toString();
        } else if (reader.isStartElement() && reader.name() == u"v") {
            // Numbers stay the text found in the XML. Converting them would hide a decimal comma
            // written under a German locale.
            const QString v = reader.readElementText();
            // For a shared string the value is an index into the table: type "s" with value 3
            // gives "s:", the fourth string, "#" and the style. A cell without a value gets no
            // entry, which lets a test ask whether a cell is empty.
            cells.insert(ref, (type == u"s" ? u"s:"_s + strings.value(v.toInt()) : u"n:"_s + v) + u'#' + style);
        } else if (reader.isStartElement() && reader.name() == u"pane") {
            // Kept under a key that no cell reference can equal, since those end in a row number.
            // A frozen header row reads "1/frozen".
            cells.insert(u"pane"_s,
                         reader.attributes().value(u"ySplit"_s).toString() + u'/'
                             + reader.attributes().value(u"state"_s).toString());
        }
    }
    return cells;
}

QStringList sharedStrings(const QByteArray &xml)
{
    // Cells refer to these strings by position, so each item must yield exactly one entry, even an
    // empty one; skipping one would shift all later lookups. An item may hold several text runs,
    // which are joined.
    QStringList strings;
    QXmlStreamReader reader(xml);
    QString current;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"si")
            current.clear();
        else if (reader.isStartElement() && reader.name() == u"t")
            current += reader.readElementText();
        else if (reader.isEndElement() && reader.name() == u"si")
            strings.append(current);
    }
    return strings;
}

// The umlauts make the name longer in UTF-8 bytes than in characters, so a mix-up of the two
// counts shows in the payment code.
const payments::PayeeAccount kPayee{u"Förderverein Grundschule Süd e.V."_s, u"DE89370400440532013000"_s,
                                    u"COBADEFFXXX"_s};

// A complete settings file for the receipts, with one line replaced or added as extra.
QByteArray receiptIni(const QString &extra = QString())
{
    return (u"\uFEFF# Angaben des Vereins\n"
            "[Zuwendungen]\n"
            "Aussteller = Förderverein der Goethe-Schule e.V.\\nSchulweg 1\\n12345 Musterstadt\n"
            "Finanzamt = Musterstadt\n"
            "Steuernummer = 12/345/67890\n"
            "Freistellungsbescheid = 14.03.2021\n"
            "Veranlagungszeitraum = 2019 bis 2021\n"
            "Zwecke = der Erziehung, Volks- und Berufsbildung\n"
            "MitgliedsbeitraegeAbziehbar = nein\n"
            "Ort = Musterstadt\n"
            "Unterzeichner = Erika Muster, Kassenwartin\n"_s
            + extra)
        .toUtf8();
}

// The ledger of one sponsor's bookings: sponsor 1 "Hans Müller", 2 "Erika Mustermann",
// 3 "Autohaus Weiß" (a company in some cases), all referenced by K7Q2's references.
Ledger giftLedger(const std::vector<Booking> &bookings)
{
    // The bookings carry references with valid check digits, so the ledger assigns them by itself
    // and the receipt tests need no assignment by hand.
    return Ledger(u"K7Q2"_s,
                  {{1, u"Hans Müller"_s, u"Hauptstr. 1\n12345 Stadt"_s, 5000},
                   {2, u"Erika Mustermann"_s, u"Weg 2\n12345 Stadt"_s, 3000},
                   {3, u"Autohaus Weiß"_s, u"Ring 3\n12345 Stadt"_s, 10000}},
                  {{u"a.xml"_s, bookings}});
}

// "sponsor: day amount, day amount | ..." for what is due, "held: ..." for the rest.
QString dueLine(const payments::Certifiable &c)
{
    // The number in brackets counts the bookings a receipt covers, which can be more than the
    // gifts listed: a payment and its reversal are both covered yet neither is shown. Gifts held
    // back follow as "Zahler", sponsor and payer, or as "offen", sponsor and cents.
    QStringList parts;
    for (const payments::DueReceipt &r : c.due) {
        QStringList gifts;
        for (const payments::Gift &g : r.gifts)
            gifts.append(g.date.toString(u"dd.MM."_s) + u' ' + QString::number(g.amount));
        parts.append(QString::number(r.sponsor) + u": "_s + gifts.join(u", "_s) + u" ("_s
                     + QString::number(r.covers.size()) + u')');
    }
    for (const payments::HeldBackGift &h : c.payerDiffers)
        parts.append(u"Zahler "_s + QString::number(h.sponsor) + u' ' + h.gift.payer);
    for (const payments::HeldBackGift &h : c.unbalancedReversals)
        parts.append(u"offen "_s + QString::number(h.sponsor) + u' ' + QString::number(h.gift.amount));
    return parts.join(u" | "_s);
}

QString ref(int sponsor)
{
    // For sponsor 1 this gives "Spende RF39 K7Q2 0001". The check digits are computed, so the text
    // is recognised whichever sponsor is asked for.
    return u"Spende "_s + payments::PrintedReference(payments::SponsorReference(u"K7Q2", sponsor));
}
} // namespace

// A failing QCOMPARE or QVERIFY returns from the slot at once; for a test with a table the next
// row still runs. The checks after a failed one are therefore not reached, which is why
// preconditions are verified before the values that depend on them.
class TestPayments : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void iban_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("iban"); // empty: refused with error
        QTest::addColumn<QString>("error");
        // The normalised form has no blanks and only capital letters. It is the form that the
        // other functions take, printing included.
        QTest::newRow("german with blanks")
            << u"DE89 3704 0044 0532 0130 00"_s << u"DE89370400440532013000"_s << QString();
        QTest::newRow("lower case, blanks around")
            << u"  de89370400440532013000 "_s << u"DE89370400440532013000"_s << QString();
        QTest::newRow("austrian") << u"AT61 1904 3002 3457 3201"_s << u"AT611904300234573201"_s << QString();
        QTest::newRow("swiss") << u"CH93 0076 2011 6238 5295 7"_s << u"CH9300762011623852957"_s << QString();
        QTest::newRow("french with a letter")
            << u"FR14 2004 1010 0505 0001 3M02 606"_s << u"FR1420041010050500013M02606"_s << QString();
        // The length is fixed per country: 15 characters for Norway, 31 for Malta.
        QTest::newRow("norwegian, shortest") << u"NO93 8601 1117 947"_s << u"NO9386011117947"_s << QString();
        QTest::newRow("maltese, longest")
            << u"MT84MALT011000012345MTLCAST001S"_s << u"MT84MALT011000012345MTLCAST001S"_s << QString();
        QTest::newRow("check digits wrong")
            << u"DE89 3704 0044 0532 0130 01"_s << QString()
            << u"\"DE89 3704 0044 0532 0130 01\" ist keine gültige IBAN: Die Prüfziffern stimmen nicht."_s;
        // Exchanging two neighbouring digits keeps the length and the digit sum, so a plain sum
        // would miss it. The remainder modulo 97 changes because each place has its own weight.
        QTest::newRow("two digits swapped") << u"DE89370400440532013000"_s.replace(u"0532"_s, u"0523"_s) << QString()
                                            << u"\"DE89370400440523013000\" ist keine gültige IBAN: Die Prüfziffern "
                                               "stimmen nicht."_s;
        // The message names the country's length and the actual one, 22 against 21, instead of
        // blaming the check digits.
        QTest::newRow("german, one character short")
            << u"DE8937040044053201300"_s << QString()
            << u"\"DE8937040044053201300\" ist keine gültige IBAN: Eine IBAN aus \"DE\" hat 22 Zeichen, diese hat 21."_s;
        QTest::newRow("outside the SEPA area")
            << u"US64SVBKUS6S3300958879"_s << QString()
            << u"\"US64SVBKUS6S3300958879\" ist keine gültige IBAN: Das Land \"US\" gehört nicht zum SEPA-Raum."_s;
        QTest::newRow("hyphens") << u"DE89-3704-0044-0532-0130-00"_s << QString()
                                 << u"\"DE89-3704-0044-0532-0130-00\" ist keine gültige IBAN: Sie darf nur Buchstaben "
                                    "und Ziffern enthalten."_s;
        // Letters here means A to Z. An umlaut counts as a letter in Unicode, so a general letter
        // test would let it through.
        QTest::newRow("umlaut") << u"DÄ89370400440532013000"_s << QString()
                                << u"\"DÄ89370400440532013000\" ist keine gültige IBAN: Sie darf nur Buchstaben und "
                                   "Ziffern enthalten."_s;
        QTest::newRow("no country") << u"8937040044053201300012"_s << QString()
                                    << u"\"8937040044053201300012\" ist keine gültige IBAN: Sie muss mit dem "
                                       "Länderkennzeichen und zwei Prüfziffern beginnen."_s;
        QTest::newRow("country only") << u"DE"_s << QString()
                                      << u"\"DE\" ist keine gültige IBAN: Sie muss mit dem Länderkennzeichen und zwei "
                                         "Prüfziffern beginnen."_s;
        // Blanks alone are treated as a missing entry and not as an invalid one, a difference the
        // payee check reports to its callers.
        QTest::newRow("empty") << u"   "_s << QString() << u"Die IBAN fehlt."_s;
    }
    void iban()
    {
        QFETCH(QString, text);
        QFETCH(QString, iban);
        QFETCH(QString, error);
        QString got;
        // The variable is set inside the lambda, so it stays empty when the function throws. The
        // comparison after this one then also shows that a refused text yields no IBAN.
        QCOMPARE(messageOf([&] { got = payments::NormalizedIban(text); }), error);
        QCOMPARE(got, iban);
    }

    void printedIban()
    {
        // Groups of four from the left; the last may be shorter, as the three digits of the
        // Norwegian one, and no blank follows it.
        QCOMPARE(payments::PrintedIban(u"DE89370400440532013000"), u"DE89 3704 0044 0532 0130 00"_s);
        QCOMPARE(payments::PrintedIban(u"NO9386011117947"), u"NO93 8601 1117 947"_s);
    }

    // A BIC is optional, so an empty or blank text is accepted and gives an empty result.
    // Otherwise it must have 8 or 11 characters, of which the first six are letters.
    void bic_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("bic");
        QTest::addColumn<bool>("valid");
        QTest::newRow("eight") << u"COBADEFF"_s << u"COBADEFF"_s << true;
        QTest::newRow("eleven") << u"COBADEFFXXX"_s << u"COBADEFFXXX"_s << true;
        QTest::newRow("digits in location and branch") << u"BYLADEM1001"_s << u"BYLADEM1001"_s << true;
        QTest::newRow("lower case, blanks around") << u" byladem1001 "_s << u"BYLADEM1001"_s << true;
        QTest::newRow("none") << u""_s << QString() << true;
        QTest::newRow("blank is none") << u"   "_s << QString() << true;
        QTest::newRow("nine") << u"COBADEFFX"_s << QString() << false;
        QTest::newRow("seven") << u"COBADEF"_s << QString() << false;
        QTest::newRow("twelve") << u"COBADEFFXXXX"_s << QString() << false;
        QTest::newRow("digit in the bank code") << u"C0BADEFF"_s << QString() << false;
        QTest::newRow("digit in the country") << u"COBAD3FF"_s << QString() << false;
        // Blanks around a BIC are trimmed, but one inside it is refused. An IBAN is more lenient,
        // because it is commonly printed in groups.
        QTest::newRow("blank inside") << u"COBA DEFF"_s << QString() << false;
        QTest::newRow("umlaut") << u"CÖBADEFF"_s << QString() << false;
    }
    void bic()
    {
        QFETCH(QString, text);
        QFETCH(QString, bic);
        QFETCH(bool, valid);
        QString got;
        const QString error = messageOf([&] { got = payments::NormalizedBic(text); });
        QCOMPARE(error.isEmpty(), valid);
        // The message quotes the text as typed, only trimmed, so the user can recognise the entry.
        if (!valid)
            QCOMPARE(error,
                     u"\"%1\" ist keine gültige BIC: Sie hat 8 oder 11 Zeichen, sechs Buchstaben und dann "
                     "Buchstaben oder Ziffern."_s.arg(text.trimmed()));
        QCOMPARE(got, bic);
    }

    void payeeName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error"); // empty: accepted, trimmed
        QTest::newRow("ordinary") << u" Förderverein e.V. "_s << QString();
        // Seventy of these take 140 bytes in UTF-8. The limit counts characters, so the name is
        // accepted.
        QTest::newRow("seventy") << QString(70, u'ä') << QString();
        QTest::newRow("seventy-one") << QString(71, u'a')
                                     << u"Der Name des Empfängers hat 71 Zeichen; erlaubt sind höchstens 70."_s;
        // Each of these takes two UTF-16 units, so QString reports a length of 140. Counting code
        // points gives 70, which is still within the limit, and the message for the next row says
        // 71 and not 142.
        QTest::newRow("seventy beyond the basic plane") << u"😀"_s.repeated(70) << QString();
        QTest::newRow("seventy-one beyond the basic plane")
            << u"😀"_s.repeated(71) << u"Der Name des Empfängers hat 71 Zeichen; erlaubt sind höchstens 70."_s;
        QTest::newRow("line break") << u"Verein\nSüd"_s
                                    << u"Der Name des Empfängers darf keinen Zeilenumbruch und kein Steuerzeichen "
                                       "enthalten."_s;
        QTest::newRow("empty") << u"  "_s << u"Der Name des Empfängers fehlt."_s;
    }
    void payeeName()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QString got;
        QCOMPARE(messageOf([&] { got = payments::NormalizedPayeeName(text); }), error);
        // Only the ends are trimmed. The rest of the name comes back as it was given.
        if (error.isEmpty())
            QCOMPARE(got, text.trimmed());
    }

    // The one rule for a payee, asked by the dialog, the command line and the event file alike:
    // which field is wrong and why, in field order.
    void payee_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("iban");
        QTest::addColumn<QString>("bic");
        QTest::addColumn<QStringList>("payee");    // name, IBAN, BIC; empty: none
        QTest::addColumn<QStringList>("problems"); // "field missing|invalid: reason"
        const QString iban = u"DE89370400440532013000"_s;
        const QString noName = u"name missing: Der Name des Empfängers fehlt."_s;
        const QString noIban = u"iban missing: Die IBAN fehlt."_s;
        // An event without any bank details is a valid state: there is no payee, but no problem is
        // reported either. As soon as one field is filled, the name and the IBAN become required.
        QTest::newRow("nothing given") << QString() << QString() << QString() << QStringList() << QStringList();
        // A no-break space and a tab count as blank too, as they easily come along when details
        // are pasted.
        QTest::newRow("blanks only") << u"  "_s << u"\u00a0\t"_s << u" "_s << QStringList() << QStringList();
        QTest::newRow("complete, normalised") << u" Verein "_s << u"de89 3704 0044 0532 0130 00"_s << u"cobadeff"_s
                                              << QStringList{u"Verein"_s, iban, u"COBADEFF"_s} << QStringList();
        QTest::newRow("without a BIC") << u"Verein"_s << iban << u"  "_s << QStringList{u"Verein"_s, iban, QString()}
                                       << QStringList();
        QTest::newRow("name only") << u"Verein"_s << QString() << QString() << QStringList() << QStringList{noIban};
        QTest::newRow("IBAN only") << QString() << iban << QString() << QStringList() << QStringList{noName};
        // A BIC on its own is enough to make the entry count as begun, so both required fields are
        // reported, the name first.
        QTest::newRow("BIC only") << QString() << QString() << u"COBADEFF"_s << QStringList()
                                  << QStringList{noName, noIban};
        // A line break alone trims away to nothing and so the IBAN is missing. Inside a name, as
        // further below, it is an invalid character instead.
        QTest::newRow("line break as IBAN")
            << u"Verein"_s << u"\n"_s << QString() << QStringList() << QStringList{noIban};
        QTest::newRow("check digits")
            << u"Verein"_s << u"DE88 3704 0044 0532 0130 00"_s << QString() << QStringList()
            << QStringList{u"iban invalid: \"DE88 3704 0044 0532 0130 00\" ist keine gültige IBAN: Die Prüfziffern "
                           "stimmen nicht."_s};
        QTest::newRow("BIC too short")
            << u"Verein"_s << iban << u"COBADE"_s << QStringList()
            << QStringList{u"bic invalid: \"COBADE\" ist keine gültige BIC: Sie hat 8 oder 11 Zeichen, sechs "
                           "Buchstaben und dann Buchstaben oder Ziffern."_s};
        // The check does not stop at the first bad field; all three reasons arrive together and in
        // field order.
        QTest::newRow("each field wrong")
            << u"Verein\nSüd"_s << u"US64SVBKUS6S3300958879"_s << u"COBADEFFX"_s << QStringList()
            << QStringList{u"name invalid: Der Name des Empfängers darf keinen Zeilenumbruch und kein Steuerzeichen "
                           "enthalten."_s,
                           u"iban invalid: \"US64SVBKUS6S3300958879\" ist keine gültige IBAN: Das Land \"US\" gehört "
                           "nicht zum SEPA-Raum."_s,
                           u"bic invalid: \"COBADEFFX\" ist keine gültige BIC: Sie hat 8 oder 11 Zeichen, sechs "
                           "Buchstaben und dann Buchstaben oder Ziffern."_s};
        QTest::newRow("name too long, IBAN missing")
            << QString(71, u'a') << QString() << QString() << QStringList()
            << QStringList{u"name invalid: Der Name des Empfängers hat 71 Zeichen; erlaubt sind höchstens 70."_s,
                           noIban};
    }
    void payee()
    {
        QFETCH(QString, name);
        QFETCH(QString, iban);
        QFETCH(QString, bic);
        QFETCH(QStringList, payee);
        QFETCH(QStringList, problems);
        const payments::PayeeCheck check = payments::CheckPayee(name, iban, bic);
        QStringList got;
        for (const payments::PayeeProblem &problem : check.problems) {
            const QString field = problem.field == payments::PayeeField::Name ? u"name"_s
                : problem.field == payments::PayeeField::Iban                 ? u"iban"_s
                                                                              : u"bic"_s;
            got.append(field + (problem.missing ? u" missing: "_s : u" invalid: "_s) + problem.reason);
        }
        // The list is compared as a whole, so an extra problem, a lacking one or another order
        // fails as well.
        QCOMPARE(got, problems);
        // A payee exists only when there is something to check and nothing to object to. With
        // nothing given there is neither a payee nor a problem.
        QCOMPARE(check.payee.has_value(), !payee.isEmpty());
        if (check.payee)
            QCOMPARE((QStringList{check.payee->name, check.payee->iban, check.payee->bic}), payee);
        // Incomplete means that at least one required field is missing, even if another is invalid
        // as well: a name of 71 characters without an IBAN counts as incomplete.
        QCOMPARE(check.incomplete(), got.join(u'|').contains(u" missing: "_s));
    }

    // The one check behind IBANs and RF references; remainders worked out by hand with big
    // integers.
    void mod97_data()
    {
        // Letters stand for two digits, A for 10 up to Z for 35. Rearranged means that the first
        // four characters are moved to the end before the remainder is taken; a correct IBAN or
        // reference then leaves 1.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rearranged");
        QTest::addColumn<int>("remainder");
        QTest::newRow("digit") << u"7"_s << false << 7;
        QTest::newRow("two digits past 97") << u"99"_s << false << 2;
        QTest::newRow("letter A is 10") << u"A"_s << false << 10;
        QTest::newRow("letter Z is 35") << u"Z"_s << false << 35;
        // This is how check digits are found: the body is followed by RF00 and the remainder 6 is
        // taken from 98, which gives 92, the digits of RF92K7Q20017 below.
        QTest::newRow("reference body and RF00") << u"K7Q20017RF00"_s << false << 6;
        QTest::newRow("German IBAN") << u"DE89370400440532013000"_s << true << 1;
        // Rearranged, the changed digit is followed by the six digits 131489 for DE89. Adding 1
        // there adds 1000000, which leaves 27 modulo 97, so the remainder goes from 1 to 28.
        QTest::newRow("German IBAN, last digit changed") << u"DE89370400440532013001"_s << true << 28;
        QTest::newRow("IBAN with letters in the account") << u"GB82WEST12345698765432"_s << true << 1;
        QTest::newRow("ISO 11649 example") << u"RF18539007547034"_s << true << 1;
        // The check digits stand at the very end of the rearranged number, so one more there
        // raises the remainder by exactly 1.
        QTest::newRow("ISO 11649 example, check digits off by one") << u"RF19539007547034"_s << true << 2;
        QTest::newRow("sponsor reference") << u"RF92K7Q20017"_s << true << 1;
    }
    void mod97()
    {
        QFETCH(QString, text);
        QFETCH(bool, rearranged);
        QFETCH(int, remainder);
        QCOMPARE(rearranged ? payments::RearrangedMod97(text) : payments::Mod97(text), remainder);
    }

    // The published example of ISO 11649 and the event's own references.
    void reference()
    {
        QCOMPARE(payments::ReferenceCheckDigits(u"539007547034"), 18);
        QVERIFY(payments::IsValidReference(u"RF18539007547034"));
        QVERIFY(!payments::IsValidReference(u"RF19539007547034"));
        // Here the last two digits are exchanged, 34 to 43, the usual slip when copying a number
        // by hand.
        QVERIFY(!payments::IsValidReference(u"RF18539007547043"));
        QCOMPARE(payments::PrintedReference(u"RF18539007547034"), u"RF18 5390 0754 7034"_s);
        // The sponsor number is padded to four digits, 17 to 0017, so that each reference has the
        // same length. That fixed length is what lets one be found in running text.
        QCOMPARE(payments::SponsorReference(u"K7Q2", 17), u"RF92K7Q20017"_s);
        QCOMPARE(payments::PrintedReference(payments::SponsorReference(u"K7Q2", 17)), u"RF92 K7Q2 0017"_s);
        QCOMPARE(payments::SponsorReference(u"K7Q2", 1), u"RF39K7Q20001"_s);
        QCOMPARE(payments::SponsorReference(u"K7Q2", 9999), u"RF44K7Q29999"_s);
        // Check digits below 10 keep their leading zero.
        QCOMPARE(payments::SponsorReference(u"23RF", 7), u"RF0323RF0007"_s);
        // Takes the lowest and highest sponsor numbers with codes of letters only, digits only and
        // both. What SponsorReference builds must pass IsValidReference, or the program would not
        // recognise its own references.
        for (int number : {1, 17, 500, 9999}) {
            for (const QString &code : {u"K7Q2"_s, u"ZZZZ"_s, u"2222"_s, u"AB9C"_s})
                QVERIFY(payments::IsValidReference(payments::SponsorReference(code, number)));
        }
    }

    void referenceRefused_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("error");
        // The reference has four places for the number and 0 names no sponsor, which leaves 1 to
        // 9999.
        QTest::newRow("number 0") << u"K7Q2"_s << 0 << u"0 ist keine gültige Sponsornummer (1 bis 9999)."_s;
        QTest::newRow("number 10000") << u"K7Q2"_s << 10000 << u"10000 ist keine gültige Sponsornummer (1 bis 9999)."_s;
        QTest::newRow("code with I") << u"KIQ2"_s << 1 << u"\"KIQ2\" ist kein gültiger Veranstaltungscode."_s;
        QTest::newRow("code with 0") << u"K0Q2"_s << 1 << u"\"K0Q2\" ist kein gültiger Veranstaltungscode."_s;
        QTest::newRow("lower-case code") << u"k7q2"_s << 1 << u"\"k7q2\" ist kein gültiger Veranstaltungscode."_s;
        QTest::newRow("short code") << u"K7Q"_s << 1 << u"\"K7Q\" ist kein gültiger Veranstaltungscode."_s;
    }
    void referenceRefused()
    {
        QFETCH(QString, code);
        QFETCH(int, number);
        QFETCH(QString, error);
        QCOMPARE(messageOf([&] { payments::SponsorReference(code, number); }), error);
    }

    // The search ignores case and anything but letters and digits, then tries each place where RF
    // begins. With the code 23RF, the text of the overlapping row reads RF0723RF0323RF0007: the
    // first reference gives 323, and the second, RF0323RF0007, begins inside it and gives 7.
    // Jumping past a hit would lose the second one.
    void referencedNumbers_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("numbers");
        QTest::newRow("printed") << u"K7Q2"_s << u"Spende RF92 K7Q2 0017 danke"_s << QList<int>{17};
        QTest::newRow("lower case, hyphens, slashes") << u"K7Q2"_s << u"rf92-k7q2/0017"_s << QList<int>{17};
        // Nothing has to separate the reference from its neighbours, since banks may drop blanks
        // or join lines.
        QTest::newRow("glued to words") << u"K7Q2"_s << u"XRF92K7Q20017Y"_s << QList<int>{17};
        QTest::newRow("line break inside") << u"K7Q2"_s << u"RF92 K7Q2\n0017"_s << QList<int>{17};
        QTest::newRow("wrong check digits") << u"K7Q2"_s << u"RF93 K7Q2 0017"_s << QList<int>{};
        QTest::newRow("another event") << u"K7Q2"_s << u"RF50 ABCD 0017"_s << QList<int>{};
        // The check digits 66 are correct for this body. It is passed over because 0 is no sponsor
        // number.
        QTest::newRow("number 0000") << u"K7Q2"_s << u"RF66 K7Q2 0000"_s << QList<int>{};
        // Numbers come in the order of the text and not sorted, and a repeated one is dropped. The
        // ledger keeps this order for a booking that names several sponsors.
        QTest::newRow("two, in order, each once")
            << u"K7Q2"_s << u"RF33K7Q20012 und RF39K7Q20001, RF33K7Q20012"_s << QList<int>{12, 1};
        // The first RF starts nothing valid. The search has to go on at the next character,
        // because a jump by the length of a reference would skip the good one.
        QTest::newRow("false start before") << u"K7Q2"_s << u"RFRF92K7Q20017"_s << QList<int>{17};
        QTest::newRow("too few digits") << u"K7Q2"_s << u"RF92K7Q2001"_s << QList<int>{};
        QTest::newRow("umlauts dropped like blanks") << u"K7Q2"_s << u"RF92äK7Q2ö0017"_s << QList<int>{17};
        // The code holds "RF": the second reference starts inside the first.
        QTest::newRow("overlapping") << u"23RF"_s << u"RF07 23RF 0323 RF00 07"_s << QList<int>{323, 7};
        QTest::newRow("invalid code finds nothing") << u"k7q2"_s << u"RF92K7Q20017"_s << QList<int>{};
    }
    void referencedNumbers()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        QFETCH(QList<int>, numbers);
        const std::vector<int> got = payments::ReferencedSponsorNumbers(text, code);
        // The function returns a std::vector while the table holds a QList, so the result is
        // copied into one for the comparison.
        QCOMPARE(QList<int>(got.begin(), got.end()), numbers);
    }

    void paymentCode_data()
    {
        QTest::addColumn<payments::PayeeAccount>("payee");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("content");
        // Each field has its own line and is found by its position. The reference travels in the
        // last line, in front of the title, and the line before it stays empty.
        QTest::newRow("with BIC")
            << kPayee << qint64(4600) << u"Sponsorenlauf 2025"_s
            << u"BCD\n002\n1\nSCT\nCOBADEFFXXX\nFörderverein Grundschule Süd e.V.\nDE89370400440532013000\nEUR46.00\n"
               "CHAR\n\nRF92 K7Q2 0017 Sponsorenlauf 2025"_s;
        payments::PayeeAccount noBic = kPayee;
        noBic.bic.clear();
        // The BIC's line stays although it is empty; without it the name would move up into its
        // place. The amount has a point and two decimals, 5 cents being EUR0.05.
        QTest::newRow("without BIC, cents")
            << noBic << qint64(5) << u"Lauf"_s
            << u"BCD\n002\n1\nSCT\n\nFörderverein Grundschule Süd e.V.\nDE89370400440532013000\nEUR0.05\nCHAR\n\n"
               "RF92 K7Q2 0017 Lauf"_s;
        QTest::newRow("large amount") << noBic << qint64(123456789) << u"Lauf"_s
                                      << u"BCD\n002\n1\nSCT\n\nFörderverein Grundschule Süd e.V.\n"
                                         "DE89370400440532013000\nEUR1234567.89\nCHAR\n\nRF92 K7Q2 0017 Lauf"_s;
        // A line break taken over from the title would begin a new field. CR and LF together
        // become a single blank, and the blanks at both ends are dropped.
        QTest::newRow("title with line breaks")
            << kPayee << qint64(100) << u" Lauf\r\n2025\n"_s
            << u"BCD\n002\n1\nSCT\nCOBADEFFXXX\nFörderverein Grundschule Süd e.V.\nDE89370400440532013000\nEUR1.00\n"
               "CHAR\n\nRF92 K7Q2 0017 Lauf 2025"_s;
        // A title of blanks leaves the bare reference, without a blank at its end.
        QTest::newRow("no title") << kPayee << qint64(100) << u"  "_s
                                  << u"BCD\n002\n1\nSCT\nCOBADEFFXXX\nFörderverein Grundschule Süd e.V.\n"
                                     "DE89370400440532013000\nEUR1.00\nCHAR\n\nRF92 K7Q2 0017"_s;
    }
    void paymentCode()
    {
        QFETCH(payments::PayeeAccount, payee);
        QFETCH(qint64, cents);
        QFETCH(QString, title);
        QFETCH(QString, content);
        QCOMPARE(payments::PaymentCodeText(payee, cents, u"RF92 K7Q2 0017", title), content);
        // The bytes are the same content in UTF-8, so both functions have to agree for the same
        // input.
        QCOMPARE(payments::PaymentCodeBytes(payee, cents, u"RF92 K7Q2 0017", title), content.toUtf8());
    }

    void paymentCodeAmountRefused()
    {
        // The bounds are 1 cent and 99999999999 cents. Both 0 and 100000000000 are refused, and
        // the largest allowed amount is then checked to be written in full.
        const QString error = u"Ein Zahlungscode braucht einen Betrag von 0,01 € bis 999.999.999,99 €."_s;
        QCOMPARE(messageOf([] { payments::PaymentCodeText(kPayee, 0, u"RF", u"t"); }), error);
        QCOMPARE(messageOf([] { payments::PaymentCodeText(kPayee, -100, u"RF", u"t"); }), error);
        QCOMPARE(messageOf([] { payments::PaymentCodeText(kPayee, 100000000000, u"RF", u"t"); }), error);
        QVERIFY(payments::PaymentCodeText(kPayee, 99999999999, u"RF", u"t").contains(u"\nEUR999999999.99\n"_s));
    }

    // Never more than 331 bytes: the title shrinks first, then the payee's name, at character
    // boundaries; the reference stays whole.
    void paymentCodeLimit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("carriedName");
        QTest::addColumn<QString>("carriedText");
        // All characters of this name take one UTF-16 unit each, so left(70) cuts at 70
        // characters. Eight of them need two bytes in UTF-8, which makes 78.
        const QString name70 = u"Förderverein der Städtischen Grundschule Süd-Ost Großstadt-Übersee ÄÖÜ"_s.left(70);
        const QString umlauts = QString(125, u'ü'); // 125 characters, 250 bytes
        // 82 bytes besides name and remittance; name70 is 78 bytes: 171 bytes remain for the text.
        const QString ref = u"RF92 K7Q2 0017 "_s;
        QTest::newRow("fits as it is") << name70 << u"Lauf"_s << name70 << ref + u"Lauf"_s;
        // Of the 171 bytes the reference and its blank take 15, which leaves 156, room for 78
        // letters of two bytes. The name is not touched while the title can still give way.
        QTest::newRow("title cut, name whole") << name70 << umlauts << name70 << ref + QString(78, u'ü');
        const QString emoji = u"😀"_s;
        // At four bytes each, the same 156 bytes hold 39 of these.
        QTest::newRow("emoji never halved") << name70 << emoji.repeated(120) << name70 << ref + emoji.repeated(39);
        // Once the title is gone, the 14 bytes of the reference and the 82 fixed ones leave 331 -
        // 82 - 14 = 235 for the name. That is 58 characters of four bytes; the remaining three
        // bytes stay unused, since part of a character would be invalid UTF-8.
        QTest::newRow("name cut after the title is gone")
            << emoji.repeated(70) << umlauts << emoji.repeated(58) << u"RF92 K7Q2 0017"_s;
        // The 77 letters take 154 bytes and the two blanks fill the room up to 156, so the cut
        // falls right behind them. They are then dropped and the text ends with a letter.
        QTest::newRow("trailing blanks dropped where cut")
            << name70 << QString(77, u'ü') + u"  ü"_s << name70 << ref + QString(77, u'ü');
    }
    void paymentCodeLimit()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QString, carriedName);
        QFETCH(QString, carriedText);
        payments::PayeeAccount payee{name, u"DE89370400440532013000"_s, u"COBADEFFXXX"_s};
        // The longest IBAN and amount, so that nothing else leaves room.
        payee.iban = u"LC55HEMM000100010012001200023015"_s;
        const payments::PaymentCode code = payments::MakePaymentCode(payee, 99999999999, u"RF92 K7Q2 0017", title);
        // The code reports the name and text it really carries, so a caller can tell from them
        // what was shortened.
        QCOMPARE(code.name, carriedName);
        QCOMPARE(code.remittance, carriedText);
        QVERIFY2(code.bytes.size() <= payments::MaxPaymentCodeBytes, QByteArray::number(code.bytes.size()).data());
        payments::PayeeAccount carried = payee;
        carried.name = carriedName;
        // Building the content again from the carried name and text, with no title, has to give
        // the same bytes. This ties the two reported fields to what the code contains.
        QCOMPARE(QString::fromUtf8(code.bytes), payments::PaymentCodeText(carried, 99999999999, carriedText, {}));
        // Version 13 (69 modules) at most, as the standard asks.
        QVERIFY(payments::EncodeQrCode(code.bytes).size <= 17 + 4 * 13);
    }

    // Cut to 140 characters, never inside a character beyond the basic plane.
    void remittance_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        const QString ref = u"RF92 K7Q2 0017"_s; // 14 characters and a blank before the title
        // The reference takes 14 characters and the blank one, so of the 140 allowed 125 remain
        // for the title.
        QTest::newRow("long title") << QString(200, u'x') << ref + u' ' + QString(125, u'x');
        QTest::newRow("exactly 140") << QString(125, u'ü') << ref + u' ' + QString(125, u'ü');
        // With 15 + 124 = 139 characters before it, the emoji is the last that fits. It counts
        // once although it takes two UTF-16 units, so the text has 141 units but 140 characters.
        QTest::newRow("emoji as the 140th") << QString(124, u'a') + u"😀b"_s << ref + u' ' + QString(124, u'a') + u"😀"_s;
        // Here 140 characters are already used up, so the emoji is left out whole and not cut
        // between its two units.
        QTest::newRow("emoji as the 141st") << QString(125, u'a') + u"😀"_s << ref + u' ' + QString(125, u'a');
        QTest::newRow("lone surrogate replaced") << u"a"_s + QChar(0xD800) + u"b"_s << ref + u" a\uFFFDb"_s;
    }
    void remittance()
    {
        QFETCH(QString, title);
        QFETCH(QString, text);
        const QString got = payments::RemittanceText(u"RF92 K7Q2 0017", title);
        QCOMPARE(got, text);
        QVERIFY(payments::CodePointCount(got) <= payments::MaxRemittanceLength);
    }

    // The matrix is a QR code's: a square of 17 + 4 v modules with the three finder patterns.
    void qrMatrix()
    {
        const payments::QrMatrix small = payments::EncodeQrCode("BCD");
        // Three bytes fit the smallest QR code, version 1 with 17 + 4 = 21 modules a side.
        QCOMPARE(small.size, 21);
        const payments::QrMatrix matrix =
            payments::EncodeQrCode(payments::PaymentCodeBytes(kPayee, 4600, u"RF92 K7Q2 0017", u"Sponsorenlauf"));
        QVERIFY(matrix.size > 21);
        QCOMPARE((matrix.size - 17) % 4, 0);
        QCOMPARE(matrix.modules.size(), std::size_t(matrix.size) * std::size_t(matrix.size));
        // A finder pattern is 7 modules wide, so the far ones start at size - 7. The fourth corner
        // has none; that is how a reader tells which way up the code is.
        const int far = matrix.size - 7;
        for (const auto &[x0, y0] : {std::pair{0, 0}, std::pair{far, 0}, std::pair{0, far}}) {
            for (int i = 0; i < 7; ++i) {
                // The outer ring dark, the ring inside it light, the centre dark.
                QVERIFY(matrix.dark(x0 + i, y0) && matrix.dark(x0 + i, y0 + 6));
                QVERIFY(matrix.dark(x0, y0 + i) && matrix.dark(x0 + 6, y0 + i));
            }
            // Two opposite corners of the ring stand for the light ring as a whole.
            QVERIFY(!matrix.dark(x0 + 1, y0 + 1) && !matrix.dark(x0 + 5, y0 + 5));
            QVERIFY(matrix.dark(x0 + 3, y0 + 3));
        }
        // The largest QR code holds 2953 bytes, so 3000 cannot be encoded at any size. The
        // library's failure has to arrive as a message for the user.
        QCOMPARE(messageOf([] { payments::EncodeQrCode(QByteArray(3000, 'x')); }),
                 u"Der Inhalt passt in keinen QR-Code."_s);
    }

    void status_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<qint64>("paid");
        QTest::addColumn<QString>("status");
        QTest::newRow("both 0") << qint64(0) << qint64(0) << u"ohne Betrag"_s;
        // A due amount of 0 does not settle the status by itself. Money that came in without
        // anything being due is an overpayment.
        QTest::newRow("paid without amount") << qint64(0) << qint64(500) << u"überzahlt"_s;
        QTest::newRow("equal") << qint64(4600) << qint64(4600) << u"bezahlt"_s;
        QTest::newRow("a cent more") << qint64(4600) << qint64(4601) << u"überzahlt"_s;
        QTest::newRow("nothing") << qint64(4600) << qint64(0) << u"offen"_s;
        // Anything above 0 and below the amount is a part payment, from the first cent to the last
        // one short; there is no tolerance in either direction.
        QTest::newRow("a cent") << qint64(4600) << qint64(1) << u"teilweise"_s;
        QTest::newRow("a cent short") << qint64(4600) << qint64(4599) << u"teilweise"_s;
    }
    void status()
    {
        QFETCH(qint64, amount);
        QFETCH(qint64, paid);
        QFETCH(QString, status);
        QCOMPARE(payments::PaymentStatusText(payments::StatusOf(amount, paid)), status);
    }

    // Grouped as the letters group pledges: name and address together, in first appearance.
    void sponsorTotals()
    {
        sponsoring::Settlement settlement;
        // Appends to the settlement through the reference it captures, so the order of the calls
        // below is the order of the pledges.
        auto pledge = [&settlement](const QString &sponsor, const QString &address, qint64 amount) {
            sponsoring::PledgeResult r;
            r.pledge.sponsor = sponsor;
            r.pledge.address = address;
            r.amount = amount;
            settlement.pledges.push_back(r);
        };
        pledge(u"Oma"_s, u"Weg 1"_s, 1000);
        pledge(u"Bäcker"_s, QString(), 250);
        // Same name but another address, so this is a different sponsor and gets a number of its
        // own.
        pledge(u"Oma"_s, u"Weg 2"_s, 300);
        // Joins the first entry, 1000 + 1 = 1001, and keeps that entry's place.
        pledge(u"Oma"_s, u"Weg 1"_s, 1);
        pledge(u"Bäcker"_s, QString(), 0);
        // A total of 0 does not remove the sponsor; she still gets number 4.
        pledge(u"Leer"_s, QString(), 0);
        // Numbers are given from 1 in the order of the totals, which is the order of first
        // appearance and not of names.
        const std::vector<payments::SponsorDue> dues = payments::NumberInOrder(payments::SponsorTotals(settlement));
        QStringList got;
        for (const payments::SponsorDue &d : dues)
            got.append(QStringLiteral("%1 %2/%3 %4").arg(d.number).arg(d.sponsor, d.address).arg(d.amount));
        QCOMPARE(got, (QStringList{u"1 Oma/Weg 1 1001"_s, u"2 Bäcker/ 250"_s, u"3 Oma/Weg 2 300"_s, u"4 Leer/ 0"_s}));
    }

    void ledgerMatching()
    {
        const Ledger ledger = eventLedger();
        // A booking is assigned by reference only if its text names exactly one sponsor of the
        // list. The second names two and is left open as ambiguous, because nothing in the text
        // says how to split it.
        QCOMPARE(assignmentLine(ledger),
                 u"Referenz 1=4600, mehrdeutig, nicht zugeordnet, Referenz 4=1000, "
                 "nicht zugeordnet, nicht zugeordnet"_s);
        // In the order of the text, not by number. The suggestions for the same booking are sorted
        // the other way round.
        QCOMPARE(ledger.bookings()[1].named, (std::vector<int>{42, 12}));
        QVERIFY(ledger.bookings()[4].named.empty()); // 9999 is no sponsor of the list
        // Money not assigned counts for nobody: 42 and 12 are named in a booking of 3000 cents and
        // still show 0 paid.
        QCOMPARE(statusLine(ledger),
                 u"1:4600/4600 bezahlt, 2:0/2000 offen, 4:1000/2500 teilweise, "
                 "5:0/0 ohne Betrag, 7:0/100 offen, 12:0/1550 offen, 42:0/1450 offen"_s);
        QCOMPARE(ledger.sponsor(4)->reference, u"RF55 K7Q2 0004"_s);
        // Due minus paid, 2500 - 1000 = 1500 cents. After an overpayment the value is negative, as
        // the tables show.
        QCOMPARE(ledger.sponsor(4)->open(), qint64(1500));
        // Asking for a number that is not in the list gives a null result and does not throw, so
        // callers have to check before they use it.
        QVERIFY(!ledger.sponsor(3));
    }

    void ledgerByHand()
    {
        Ledger ledger = eventLedger();
        // A split over the two sponsors the ambiguous text names.
        ledger.assign(1, {{42, 1450}, {12, 1550}});
        // By hand over a reference: sponsor 1's transfer was meant for sponsor 2.
        ledger.assign(0, {{2, 4600}});
        // The shares make up the booking, 200 + 6800 = 7000, but exceed what both sponsors owe. An
        // overpayment is allowed, so the shares are measured against the booking and not against
        // the open amounts.
        ledger.assign(5, {{7, 200}, {5, 6800}});
        QCOMPARE(assignmentLine(ledger),
                 u"von Hand 2=4600, von Hand 42=1450 12=1550, nicht zugeordnet, "
                 "Referenz 4=1000, nicht zugeordnet, von Hand 7=200 5=6800"_s);
        // Sponsor 1 falls back to 0 because the assignment by hand replaces the reference and does
        // not add to it. Counting both would credit the 4600 cents twice.
        QCOMPARE(statusLine(ledger),
                 u"1:0/4600 offen, 2:4600/2000 überzahlt, 4:1000/2500 teilweise, "
                 "5:6800/0 überzahlt, 7:200/100 überzahlt, 12:1550/1550 bezahlt, "
                 "42:1450/1450 bezahlt"_s);

        // The stored assignments rebuild the same state.
        const Ledger reopened(u"K7Q2"_s, eventSponsors(), eventStatements(), ledger.manualAssignments());
        QCOMPARE(assignmentLine(reopened), assignmentLine(ledger));
        QCOMPARE(statusLine(reopened), statusLine(ledger));

        // Undone, the reference decides again; undoing twice does nothing.
        QVERIFY(ledger.unassign(0));
        // The return value says whether there was an assignment by hand to undo. The reference in
        // effect by now is not one, so it stays.
        QVERIFY(!ledger.unassign(0));
        QVERIFY(ledger.unassign(1));
        QCOMPARE(assignmentLine(ledger),
                 u"Referenz 1=4600, mehrdeutig, nicht zugeordnet, Referenz 4=1000, "
                 "nicht zugeordnet, von Hand 7=200 5=6800"_s);
        // Only what was set by hand is listed; the assignments by reference are worked out anew
        // whenever a ledger is built.
        QCOMPARE(ledger.manualAssignments().size(), std::size_t(1));
        // A new assignment replaces the old one.
        ledger.assign(5, {{7, 7000}});
        QCOMPARE(ledger.manualAssignments().size(), std::size_t(1));
        QCOMPARE(ledger.sponsor(7)->paid, qint64(7000));
        // The old split had given sponsor 5 a share of 6800. Replacing it has to take that money
        // back as well, not just add the new share.
        QCOMPARE(ledger.sponsor(5)->paid, qint64(0));
    }

    void ledgerByHandRefused_data()
    {
        // The booking in question has 3000 cents, so each row breaks one rule or another against
        // that sum.
        QTest::addColumn<std::vector<Share>>("shares");
        QTest::addColumn<QString>("error");
        QTest::newRow("nothing") << std::vector<Share>{} << u"Die Buchung ist keinem Sponsor zugeordnet."_s;
        QTest::newRow("sum too small") << std::vector<Share>{{42, 1000}, {12, 1000}}
                                       << u"Die Anteile ergeben 20,00, die Buchung beträgt aber 30,00."_s;
        QTest::newRow("sum too large") << std::vector<Share>{{42, 3000}, {12, 1}}
                                       << u"Die Anteile ergeben 30,01, die Buchung beträgt aber 30,00."_s;
        // The sum is right here, 3000 + 0, so the share itself has to be refused. It would tie a
        // sponsor to a booking without any money.
        QTest::newRow("a zero share") << std::vector<Share>{{42, 3000}, {12, 0}}
                                      << u"Der Anteil von Sponsor 12 muss über 0,00 und höchstens 30,00 betragen."_s;
        // The shares add up to 2800, which is wrong as well, but the message is about the negative
        // share. The single shares are therefore judged before their sum.
        QTest::newRow("a negative share") << std::vector<Share>{{42, 2900}, {12, -100}}
                                          << u"Der Anteil von Sponsor 12 muss über 0,00 und höchstens 30,00 "
                                             "betragen."_s;
        // The sum fits exactly, so this is refused for the repeated sponsor alone.
        QTest::newRow("a sponsor twice") << std::vector<Share>{{42, 1500}, {42, 1500}}
                                         << u"Der Sponsor 42 ist mehrfach angegeben."_s;
        // A number may be possible in itself and still be refused because the event has no such
        // sponsor; 0 in the next row is no possible number at all.
        QTest::newRow("not in the list") << std::vector<Share>{{3, 3000}}
                                         << u"Einen Sponsor mit der Nummer 3 gibt es nicht."_s;
        QTest::newRow("no sponsor number") << std::vector<Share>{{0, 3000}} << u"0 ist keine gültige Sponsornummer."_s;
    }
    void ledgerByHandRefused()
    {
        QFETCH(std::vector<Share>, shares);
        QFETCH(QString, error);
        Ledger ledger = eventLedger();
        // Taken before the call. A refused assignment must leave the ledger as it was, so the
        // shares have to be checked before the first of them is booked.
        const QString before = assignmentLine(ledger) + statusLine(ledger);
        QCOMPARE(messageOf([&] { ledger.assign(1, shares); }), error);
        QCOMPARE(assignmentLine(ledger) + statusLine(ledger), before);
        QVERIFY(ledger.manualAssignments().empty());
    }

    void suggestions()
    {
        // Suggestions are only a list of sponsor numbers, best first. Asking for them does not
        // change the ledger.
        Ledger ledger = eventLedger();
        // Erika Mustermann's name fits the payer's.
        QCOMPARE(ledger.suggestions(2), std::vector<int>{2});
        // The text names 42 and 12, whose names fit too: both, by number.
        QCOMPARE(ledger.suggestions(1), (std::vector<int>{12, 42}));
        // An assigned booking needs no suggestion.
        QVERIFY(ledger.suggestions(0).empty());
        // Once sponsor 2 has paid, the name still points to her.
        ledger.assign(0, {{2, 4600}});
        // By now 2 has 4600 of 2000 cents, yet she is still suggested. Someone who has paid may
        // well pay again, so being settled does not rule a sponsor out.
        QCOMPARE(ledger.suggestions(2), std::vector<int>{2});
        // A payer whose name fits nobody and a text naming no runner: nothing to suggest.
        QVERIFY(ledger.suggestions(5).empty());
    }

    // The name first (more shared words), a runner named in the purpose adds to it, and an equal
    // open amount decides between equal fits.
    void suggestionRanking_data()
    {
        QTest::addColumn<QString>("payer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QList<int>>("expected");
        // Sponsor 365 shares two words with the payer and has runner 125. Both 16 and 21 share one
        // word and owe exactly 2000, so they are equal and follow by number. The amount 20,00 in
        // the text names no runner.
        QTest::newRow("two shared words and the start number beat one word and the amount")
            << u"Bernd Rößler"_s << u"Bernd Rößler 20,00 €, Startnummer 125"_s << qint64(2000)
            << QList<int>{365, 16, 21};
        QTest::newRow("more shared words beat an equal amount")
            << u"ROESSLER, BERND"_s << u"Spende"_s << qint64(2000) << QList<int>{365, 16, 21};
        // Both sponsors share the one word. The booking of 2000 cents equals what 21 owes, while
        // 365 owes 3500, so 21 comes first; by number alone the order would be the same.
        QTest::newRow("equal amount decides between equal names")
            << u"Rössler"_s << QString() << qint64(2000) << QList<int>{21, 365};
        // "Roessler" is no spelling of "Rossler"; only "Rößler" is both.
        QTest::newRow("umlaut written plain") << u"Rossler"_s << QString() << qint64(3500) << QList<int>{365};
        QTest::newRow("cedilla and dotless i") << u"AYSE YILMAZ"_s << u"Lauf"_s << qint64(1) << QList<int>{20};
        // The payer fits nobody, but 7 is the start number of a runner sponsored by 16, which is
        // enough by itself.
        QTest::newRow("start number alone") << u"Max Meier"_s << u"Startnr. 7"_s << qint64(1) << QList<int>{16};
        // First and last name have to match the same runner. Sponsor 21 has a Roessler too, but
        // Tom, and is not suggested.
        QTest::newRow("runner's whole name in the purpose")
            << u"Max Meier"_s << u"für Lena Roessler"_s << qint64(1) << QList<int>{365};
        QTest::newRow("runner's first name alone is not enough")
            << u"Max Meier"_s << u"für Lena"_s << qint64(2000) << QList<int>{};
        // Each of the numbers 125, 7 and 30 belongs to a runner in the list below. They are
        // skipped because they are parts of amounts and of a date; otherwise such texts would
        // point to the wrong sponsors.
        QTest::newRow("numbers of amounts and dates are no start numbers")
            << u"Max Meier"_s << u"Spende 125,00 EUR vom 7.5.2026, 30.00"_s << qint64(2000) << QList<int>{};
        QTest::newRow("number inside a word is no start number")
            << u"Max Meier"_s << u"Kunde A7 Beleg 125x"_s << qint64(2000) << QList<int>{};
        // Sponsors 16 and 21 both owe 2000 cents. The amount only ranks those found by name or
        // runner, since many unrelated people give the same round sum.
        QTest::newRow("equal amount alone suggests nobody")
            << u"Max Meier"_s << u"Spende"_s << qint64(2000) << QList<int>{};
    }
    void suggestionRanking()
    {
        QFETCH(QString, payer);
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        QFETCH(QList<int>, expected);
        // The last field lists the runners with their start numbers. Nothing has been paid yet, so
        // the open amounts equal the due ones, 2000 cents for both 16 and 21.
        const std::vector<payments::SponsorDue> sponsors{
            {16, u"Bernd Çelik"_s, QString(), 2000, {{7, u"Mia Çelik"_s}}},
            {20, u"Ayşe Yılmaz"_s, QString(), 1500, {{30, u"Deniz Yılmaz"_s}}},
            {21, u"Familie Roessler"_s, QString(), 2000, {{31, u"Tom Roessler"_s}}},
            {365, u"Opa Bernd Rößler"_s, QString(), 3500, {{125, u"Lena Rößler"_s}, {126, u"Ole Rößler"_s}}}};
        // The single booking has no reference, so it stays unassigned; an assigned one would get
        // no suggestions.
        const Ledger ledger(u"K7Q2"_s, sponsors, {{u"a.csv"_s, {booking(u"2026-05-20"_s, cents, payer, text)}}});
        const std::vector<int> got = ledger.suggestions(0);
        QCOMPARE(QList<int>(got.begin(), got.end()), expected);
    }

    // What the assignment dialog says about shares groups thousands like the rest of it.
    void groupedAmounts_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        QTest::newRow("small") << qint64(12300) << u"123,00"_s;
        QTest::newRow("thousand") << qint64(123456) << u"1.234,56"_s;
        QTest::newRow("million") << qint64(123456789) << u"1.234.567,89"_s;
        QTest::newRow("negative small") << qint64(-12300) << u"-123,00"_s;
        // The sign stands in front of the first group and does not count as a digit; -12300 above
        // must not become "-.123,00".
        QTest::newRow("negative thousand") << qint64(-123456) << u"-1.234,56"_s;
    }
    void groupedAmounts()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        QCOMPARE(sponsoring::FormatGroupedCents(cents), text);
        // A share of 100 cents must be valid by itself for the message about the sum to appear.
        // For a negative booking it would be refused earlier, for its sign.
        if (cents > 100)
            QCOMPARE(messageOf([cents] {
                         payments::CheckShares({{1, 100}}, cents);
                     }),
                     u"Die Anteile ergeben 1,00, die Buchung beträgt aber %1."_s.arg(text));
    }

    // The window's search finds names with the suggestions' equalities.
    void search_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("found");
        QTest::newRow("umlaut spelt out") << u"Opa Bernd Rößler"_s << u"roessler"_s << true;
        QTest::newRow("umlaut plain") << u"Opa Bernd Rößler"_s << u"Rossler"_s << true;
        // The query is looked for as one piece of text, so it may span words and end in the middle
        // of one. Comparing names for suggestions demands whole words instead.
        QTest::newRow("several words") << u"Opa Bernd Rößler"_s << u"bernd rö"_s << true;
        QTest::newRow("cedilla") << u"Ayşe Yılmaz"_s << u"ayse yil"_s << true;
        QTest::newRow("other name") << u"Opa Bernd Rößler"_s << u"Çelik"_s << false;
        // A blank query becomes an empty text, which is contained in anything. An empty search box
        // therefore shows the full list.
        QTest::newRow("empty query") << u"Opa Bernd Rößler"_s << u" "_s << true;
    }
    void search()
    {
        QFETCH(QString, name);
        QFETCH(QString, query);
        QFETCH(bool, found);
        QCOMPARE(payments::SearchForm(name).contains(payments::SearchQuery(query)), found);
    }

    // Runners go with their sponsor's total, each once, for the suggestions.
    void sponsorRunners()
    {
        sponsoring::Settlement settlement;
        // Returns the pledge without storing it, so the list below can be written in one go with
        // the repeated runner in it.
        const auto pledge = [](int number, const QString &sponsor, const QString &first, const QString &name) {
            sponsoring::PledgeResult result;
            result.pledge.number = number;
            result.pledge.sponsor = sponsor;
            result.firstName = first;
            result.name = name;
            return result;
        };
        settlement.pledges = {
            pledge(125, u"Opa"_s, u"Lena"_s, u"Rößler"_s), pledge(7, u"Tante"_s, QString(), QString()),
            pledge(125, u"Opa"_s, u"Lena"_s, u"Rößler"_s), pledge(126, u"Opa"_s, u"Ole"_s, u"Rößler"_s)};
        const std::vector<payments::SponsorTotal> totals = payments::SponsorTotals(settlement);
        QCOMPARE(totals.size(), std::size_t(2));
        // The pledge for 125 appears twice but the runner once; listed twice, one start number
        // would speak for the sponsor twice. First and last name are joined by a blank.
        QCOMPARE(totals[0].runners,
                 (std::vector<payments::SponsoredRunner>{{125, u"Lena Rößler"_s}, {126, u"Ole Rößler"_s}}));
        // Without a first and a last name the result is empty and not a lone blank. The start
        // number remains and can still be recognised in a booking's text.
        QCOMPARE(totals[1].runners, (std::vector<payments::SponsoredRunner>{{7, QString()}}));
    }

    void nameWords_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("shared");
        QTest::newRow("same word, other case") << u"ERIKA MUSTERMANN"_s << u"Erika Mustermann"_s << true;
        QTest::newRow("umlaut spelt out") << u"Jörg Müller"_s << u"MUELLER, JOERG"_s << true;
        QTest::newRow("sharp s") << u"Familie Weiß"_s << u"weiss"_s << true;
        QTest::newRow("accent dropped") << u"René"_s << u"Rene Dupont"_s << true;
        // Words are compared whole. Otherwise short names would match inside many longer ones.
        QTest::newRow("part of a word is not a word") << u"Müller"_s << u"Müllermann"_s << false;
        // Both names contain the initial A, which says too little to link two people.
        QTest::newRow("single letters do not count") << u"A. Schmidt"_s << u"A. Meier"_s << false;
        QTest::newRow("nothing shared") << u"Hans"_s << u"Peter"_s << false;
        QTest::newRow("empty") << QString() << u"Peter"_s << false;
    }
    void nameWords()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, shared);
        // Asked in both directions, as the payer's name may come from the bank or from the list on
        // either side.
        QCOMPARE(payments::NamesShareWord(a, b), shared);
        QCOMPARE(payments::NamesShareWord(b, a), shared);
    }

    // Equal transfers in one download are assigned one by one.
    void equalTransfers()
    {
        // The two bookings agree in every field, so their content alone cannot tell them apart;
        // the position among equal ones has to be stored too.
        const Booking twice = booking(u"2024-03-01"_s, 2000, u"Erika Mustermann"_s, u"Spende"_s);
        Ledger ledger(u"K7Q2"_s, eventSponsors(), {{u"a"_s, {twice, twice}}});
        ledger.assign(1, {{2, 2000}});
        QCOMPARE(assignmentLine(ledger), u"nicht zugeordnet, von Hand 2=2000"_s);
        // Occurrences count from 0, so the second of the equal transfers is 1. Without it, an
        // assignment read back could land on the first.
        QCOMPARE(ledger.manualAssignments().front().occurrence, 1);
        // Stored for a booking no statement holds any more, it is kept and changes nothing.
        const Ledger without(u"K7Q2"_s, eventSponsors(), {}, ledger.manualAssignments());
        // The stored assignment survives unchanged, so it takes effect again once the statement
        // with its booking is read.
        QCOMPARE(without.manualAssignments(), ledger.manualAssignments());
        QCOMPARE(without.sponsor(2)->paid, qint64(0));
    }

    // Money taken back is matched like a payment, by its reference or by hand with shares below
    // 0; the sponsor's status follows, and the tables say "Rückbuchung".
    void moneyTakenBack()
    {
        // The third booking returns the first and carries its reference, so it is matched by
        // itself. The fourth has no reference and needs the assignment by hand.
        const std::vector<Statement> statements{
            {u"a.sta"_s,
             {booking(u"2024-03-01"_s, 4600, u"Müller, Hans"_s, u"Lauf RF39 K7Q2 0001"_s),
              booking(u"2024-03-02"_s, 2000, u"Erika Mustermann"_s, u"RF12 K7Q2 0002"_s),
              booking(u"2024-03-04"_s, -4600, u"Müller, Hans"_s, u"SVWZ+Lauf RF39 K7Q2 0001"_s),
              booking(u"2024-03-05"_s, -2000, u"Erika Mustermann"_s, u"Retoure"_s)}}};
        Ledger ledger(u"K7Q2"_s, eventSponsors(), statements);
        QCOMPARE(assignmentLine(ledger), u"Referenz 1=4600, Referenz 2=2000, Referenz 1=-4600, nicht zugeordnet"_s);
        // Paid 4600 and taken back 4600 leaves 0, so the sponsor owes the full amount again.
        QCOMPARE(ledger.sponsor(1)->status, PaymentStatus::Open);
        QCOMPARE(ledger.sponsor(2)->status, PaymentStatus::Paid);
        // For a negative booking the bounds are mirrored: a share lies below 0 and no lower than
        // the booking itself, here -2000 cents.
        QCOMPARE(messageOf([&] {
                     ledger.assign(3, {{2, 2000}});
                 }),
                 u"Der Anteil von Sponsor 2 muss unter 0,00 und mindestens -20,00 betragen."_s);
        // Both shares have the right sign, but -1000 and -500 make -1500 instead of -2000.
        QCOMPARE(messageOf([&] {
                     ledger.assign(3, {{2, -1000}, {1, -500}});
                 }),
                 u"Die Anteile ergeben -15,00, die Buchung beträgt aber -20,00."_s);
        ledger.assign(3, {{2, -2000}});
        QCOMPARE(ledger.sponsor(2)->status, PaymentStatus::Open);
        // An ordinary payment shows how it was assigned. For money taken back the same column says
        // so instead, whether a reference or a hand assigned it.
        QCOMPARE(payments::ShownAssignment(ledger.bookings()[1]), u"Referenz"_s);
        const std::vector<QStringList> rows = payments::BookingRows(ledger);
        // Row 0 is the header, so booking 2 stands in row 3.
        QCOMPARE(rows[3].join(u';'), u"04.03.2024;-46,00;Müller, Hans;;SVWZ+Lauf RF39 K7Q2 0001;1;Rückbuchung"_s);
        QCOMPARE(rows[4].join(u';'), u"05.03.2024;-20,00;Erika Mustermann;;Retoure;2;Rückbuchung"_s);
        QCOMPARE(payments::SponsorPaymentRows(ledger)[1].join(u';'),
                 u"1;Hans Müller;Hauptstr. 1\n12345 Stadt;RF39 K7Q2 0001;46,00;0,00;46,00;offen"_s);
    }

    // An assignment made while a bank's CSV stood for a transfer still holds when the CAMT
    // statement of the same period, read before it, stands for it; undone, it is gone.
    void assignmentFollowsTheTransfer()
    {
        // The two records of the transfer differ in the letter case of the name, in the prefix of
        // the text and in the bank's reference, so comparing them field by field would take them
        // for two payments.
        Booking camt = booking(u"2024-03-02"_s, 2000, u"ERIKA MUSTERMANN"_s, u"Spende Lauf"_s);
        camt.servicerReference = u"R7"_s;
        const Booking csv = booking(u"2024-03-02"_s, 2000, u"Erika Mustermann"_s, u"SVWZ+Spende Lauf"_s);
        Ledger byCsv(u"K7Q2"_s, eventSponsors(), {{u"b.csv"_s, {csv}}});
        byCsv.assign(0, {{2, 2000}});
        // The assignment was stored for the CSV's booking, while the XML statement is read first
        // and its booking is the one that remains. The ledger has to carry the assignment over.
        Ledger both(u"K7Q2"_s, eventSponsors(), {{u"a.xml"_s, {camt}}, {u"b.csv"_s, {csv}}}, byCsv.manualAssignments());
        // The transfer appears in both files but may count once, or the sponsor would be credited
        // with 4000 cents.
        QCOMPARE(both.bookings().size(), std::size_t(1));
        QCOMPARE(both.bookings().front().entry.key, payments::BookingKey(camt));
        QCOMPARE(assignmentLine(both), u"von Hand 2=2000"_s);
        QVERIFY(both.unassign(0));
        // The stored assignment named the CSV's record. If undoing removed only one under the
        // remaining booking's own key, the old one would come back when the ledger is built again.
        QVERIFY(both.manualAssignments().empty());
        QCOMPARE(assignmentLine(both), u"nicht zugeordnet"_s);
    }

    // Cash counts for its sponsor like a transfer, stands among the bookings by date (after the
    // bank's of the same day) and shows as "bar" in buchungen.csv.
    void cashInLedger()
    {
        // Each entry has its id, the sponsor, the cents, the day and who received it. The ids do
        // not follow the days, so position and id cannot be confused.
        const std::vector<payments::CashPayment> cash{
            {1, 2, 1500, QDate(2024, 3, 2), u"Klasse 4a"_s, {}},
            {2, 4, 1500, QDate(2024, 2, 28), QString(), {}},
            {3, 3, 700, QDate(2024, 3, 3), u"=Kasse"_s, {}}, // 3 is not in the list
        };
        Ledger ledger(u"K7Q2"_s, eventSponsors(), eventStatements(), {}, cash);
        // The payment of 28 February moves to the front and shifts all bank bookings by one. An
        // index is thus valid for one ledger, while a cash entry is identified by its id.
        QCOMPARE(assignmentLine(ledger),
                 u"bar 4=1500, Referenz 1=4600, mehrdeutig, nicht zugeordnet, Referenz 4=1000, bar 2=1500, "
                 "nicht zugeordnet, nicht zugeordnet, bar 3=700"_s);
        // Sponsor 4 has 1000 by transfer and 1500 in cash, together the 2500 due. The cash for 3
        // is kept among the bookings but changes no sponsor's status.
        QCOMPARE(statusLine(ledger),
                 u"1:4600/4600 bezahlt, 2:1500/2000 teilweise, 4:2500/2500 bezahlt, "
                 "5:0/0 ohne Betrag, 7:0/100 offen, 12:0/1550 offen, 42:0/1450 offen"_s);
        QVERIFY(ledger.bookings()[5].isCash());
        QCOMPARE(ledger.bookings()[5].cashId, qint64(1));
        QCOMPARE(ledger.cashBooking(3)->receivedBy, u"=Kasse"_s);
        // An unknown id gives null, as an unknown sponsor number does.
        QVERIFY(!ledger.cashBooking(4));
        // A cash entry has its sponsor: it can be neither assigned nor set aside nor undone.
        const QString before = assignmentLine(ledger) + statusLine(ledger);
        QCOMPARE(messageOf([&] {
                     ledger.assign(5, {{4, 1500}});
                 }),
                 u"Eine Barzahlung gehört schon zu ihrem Sponsor; sie lässt sich nur entfernen."_s);
        QCOMPARE(messageOf([&] { ledger.markNoSponsorPayment(0); }),
                 u"Eine Barzahlung gehört schon zu ihrem Sponsor; sie lässt sich nur entfernen."_s);
        // Undoing reports that there is nothing to undo and does not throw, unlike the two calls
        // above. Removing the cash entry is a different operation.
        QVERIFY(!ledger.unassign(5));
        QCOMPARE(assignmentLine(ledger) + statusLine(ledger), before);
        QVERIFY(ledger.suggestions(5).empty());

        // The second of the two encoded files holds the bookings.
        const QString buchungen = QString::fromUtf8(payments::EncodePaymentsCsv(ledger)[1].bytes);
        // Cash has no payer from a bank, so the sponsor's name fills that column. The IBAN stays
        // empty and the purpose is worded by the program.
        QVERIFY2(buchungen.contains(u"\r\n28.02.2024;15,00;Gabi Schön;;Barzahlung;4;bar\r\n"_s), qPrintable(buchungen));
        QVERIFY(buchungen.contains(
            u"\r\n02.03.2024;15,00;Erika Mustermann;;Barzahlung, angenommen von Klasse 4a;2;bar\r\n"_s));
        // Sponsor 3 is not in the list, so the name is empty while the number is kept. The text
        // begins with "Barzahlung", so the equals sign inside it needs no apostrophe.
        QVERIFY(buchungen.contains(u"\r\n03.03.2024;7,00;;;Barzahlung, angenommen von =Kasse;3;bar\r\n"_s));
    }

    // A booking set aside counts for nobody, whatever its text names; undone, the reference
    // decides again. Stored and reopened, the mark stays.
    void noSponsorPayment()
    {
        Ledger ledger = eventLedger();
        ledger.markNoSponsorPayment(0);
        // This booking had no reference, the one before had a valid one; the mark takes precedence
        // in both cases.
        ledger.markNoSponsorPayment(2);
        QCOMPARE(assignmentLine(ledger),
                 u"keine Sponsorzahlung, mehrdeutig, keine Sponsorzahlung, Referenz 4=1000, "
                 "nicht zugeordnet, nicht zugeordnet"_s);
        QCOMPARE(ledger.sponsor(1)->status, PaymentStatus::Open);
        // A booking set aside is settled, so it gets no suggestions although the payer's name fits
        // sponsor 2.
        QVERIFY(ledger.suggestions(2).empty());
        // The marks travel in the same list as the assignments by hand, so storing that list keeps
        // both.
        const Ledger reopened(u"K7Q2"_s, eventSponsors(), eventStatements(), ledger.manualAssignments());
        QCOMPARE(assignmentLine(reopened), assignmentLine(ledger));
        const QString buchungen = QString::fromUtf8(payments::EncodePaymentsCsv(ledger)[1].bytes);
        QVERIFY(buchungen.contains(
            u"\r\n01.03.2024;46,00;Müller, Hans;DE02120300000000202051;Lauf RF39 K7Q2 0001;;keine Sponsorzahlung\r\n"_s));
        // A mark replaces an assignment by hand and the other way round.
        ledger.assign(2, {{2, 2000}});
        QCOMPARE(ledger.sponsor(2)->status, PaymentStatus::Paid);
        ledger.markNoSponsorPayment(2);
        QCOMPARE(ledger.sponsor(2)->status, PaymentStatus::Open);
        // The marks on bookings 0 and 2. Changing booking 2 back and forth has left one entry for
        // it, not three.
        QCOMPARE(ledger.manualAssignments().size(), std::size_t(2));
        QVERIFY(ledger.unassign(0));
        QCOMPARE(assignmentLine(ledger).section(u", "_s, 0, 0), u"Referenz 1=4600"_s);
        QCOMPARE(ledger.sponsor(1)->status, PaymentStatus::Paid);
    }

    void cashFile()
    {
        // Windows-1252 as a spreadsheet saves it; columns in another order, a date without
        // leading zeros, grouped and symbol amounts, an empty line.
        const QByteArray bytes = "Datum;Sponsornummer;Betrag;Angenommen von\r\n"
                                 "1.3.2024;2;12,50;Klasse 4\xE4\r\n"
                                 "\r\n"
                                 "02.03.2024;42;1.000,00 \x80;\r\n";
        // The last argument holds the sponsor numbers the event knows; a row for another number is
        // refused. The encoding is found from the content, here a byte E4 for ä and 80 for the
        // euro sign.
        const std::vector<payments::CashPayment> read =
            payments::ReadCashPayments(bytes, u"bar.csv"_s, QSet<int>{2, 42});
        QCOMPARE(read.size(), std::size_t(2));
        QCOMPARE(read[0].sponsor, 2);
        // Amounts are read into whole cents, "12,50" becoming 1250, so no fraction is lost to
        // rounding.
        QCOMPARE(read[0].amount, qint64(1250));
        QCOMPARE(read[0].date, QDate(2024, 3, 1));
        QCOMPARE(read[0].receivedBy, u"Klasse 4ä"_s);
        QCOMPARE(read[1].sponsor, 42);
        // The point groups thousands and the comma starts the cents, so this is 1000 euros.
        // Reading the point as a decimal sign would make it a single euro.
        QCOMPARE(read[1].amount, qint64(100000));
        QCOMPARE(read[1].receivedBy, QString());
        // UTF-8 with byte-order mark, without the optional column.
        const std::vector<payments::CashPayment> utf8 = payments::ReadCashPayments(
            "\xEF\xBB\xBFSponsornummer;Betrag;Datum\n2;5;29.02.2024\n", u"bar.csv"_s, QSet<int>{2});
        QCOMPARE(utf8.size(), std::size_t(1));
        QCOMPARE(utf8[0].date, QDate(2024, 2, 29));
        // An amount without a comma means whole euros, so "5" is 500 cents and not 5.
        QCOMPARE(utf8[0].amount, qint64(500));
    }

    void cashFileRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::addColumn<qint64>("line");
        const QByteArray header = "Sponsornummer;Betrag;Datum;Angenommen von\n";
        // The first payment is fine and the second is not. The whole file is refused, so a
        // corrected one can be read again without entering the first payment twice.
        QTest::newRow("no sponsor of the event")
            << header + "2;5,00;01.03.2024;4a\n3;5,00;01.03.2024;4a\n"
            << u"Einen Sponsor mit der Nummer 3 gibt es in der Veranstaltung nicht."_s << qint64(3);
        QTest::newRow("number not a number")
            << header + "zwei;5,00;01.03.2024;4a\n"
            << u"''zwei'' ist keine gültige Sponsornummer (1 bis 9999)."_s << qint64(2);
        // Converting to a number would accept the plus sign. Only digits are allowed, so the text
        // has to be checked before it is converted.
        QTest::newRow("number with sign") << header + "+2;5,00;01.03.2024;\n"
                                          << u"''+2'' ist keine gültige Sponsornummer (1 bis 9999)."_s << qint64(2);
        QTest::newRow("number empty") << header + ";5,00;01.03.2024;\n"
                                      << u"'''' ist keine gültige Sponsornummer (1 bis 9999)."_s << qint64(2);
        QTest::newRow("amount malformed") << header + "2;5,0,0;01.03.2024;\n"
                                          << u"''5,0,0'' in Spalte \"Betrag\" ist kein gültiger Betrag"_s << qint64(2);
        QTest::newRow("amount negative") << header + "2;-5,00;01.03.2024;\n"
                                         << u"''-5,00'' in Spalte \"Betrag\" ist kein gültiger Betrag"_s << qint64(2);
        QTest::newRow("amount zero") << header + "2;0,00;01.03.2024;\n"
                                     << u"Der Betrag einer Barzahlung muss über 0,00 € liegen."_s << qint64(2);
        QTest::newRow("amount empty") << header + "2;;01.03.2024;\n"
                                      << u"'''' in Spalte \"Betrag\" ist kein gültiger Betrag"_s << qint64(2);
        QTest::newRow("date in ISO form")
            << header + "2;5;2024-03-01;\n"
            << u"''2024-03-01'' in Spalte \"Datum\" ist kein gültiges Datum (TT.MM.JJJJ)."_s << qint64(2);
        QTest::newRow("day that does not exist")
            << header + "2;5;30.02.2024;\n"
            << u"''30.02.2024'' in Spalte \"Datum\" ist kein gültiges Datum (TT.MM.JJJJ)."_s << qint64(2);
        // A two-digit year would have to be guessed, so it is refused like any other form.
        QTest::newRow("two-digit year") << header + "2;5;01.03.24;\n"
                                        << u"''01.03.24'' in Spalte \"Datum\" ist kein gültiges Datum (TT.MM.JJJJ)."_s
                                        << qint64(2);
        QTest::newRow("receiver too long")
            << header + "2;5;01.03.2024;" + QByteArray(61, 'x') + "\n"
            << u"\"Angenommen von\" darf höchstens 60 Zeichen in einer Zeile haben."_s << qint64(2);
        // A quoted field may contain a line break, so this row is well formed as CSV and fails on
        // its content. The error names the line where the row begins.
        QTest::newRow("receiver over two lines")
            << header + "2;5;01.03.2024;\"Klasse\n4a\"\n"
            << u"\"Angenommen von\" darf höchstens 60 Zeichen in einer Zeile haben."_s << qint64(2);
        QTest::newRow("column missing") << QByteArray("Nr;Betrag;Datum\n2;5;01.03.2024\n")
                                        << u"Die Spalte ''Sponsornummer'' fehlt."_s << qint64(1);
        QTest::newRow("header below empty lines")
            << QByteArray("\n\nSponsornummer;Betrag\n2;5\n") << u"Die Spalte ''Datum'' fehlt."_s << qint64(3);
        QTest::newRow("empty file") << QByteArray() << u"Die Spalte ''Sponsornummer'' fehlt."_s << qint64(1);
        QTest::newRow("quote not closed") << header + "2;5;01.03.2024;\"4a\n" << QString() << qint64(2);
        // The length is given because the text contains zero bytes; without it the array would end
        // after the "S".
        QTest::newRow("UTF-16 without mark") << QByteArray("S\0p\0o\0n\0", 8) << QString() << qint64(1);
    }
    void cashFileRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QFETCH(qint64, line);
        // Caught here and not through messageOf, because the position in the file is compared as
        // well as the message.
        try {
            payments::ReadCashPayments(bytes, u"kasse.csv"_s, QSet<int>{2, 42});
            QFAIL("not refused");
        } catch (const platform::AppError &e) {
            // Only the beginning is compared, as a message may go on after it with further
            // explanation.
            QVERIFY2(e.message().startsWith(error), qPrintable(e.message()));
            // The error might carry no position, so this is checked before it is dereferenced.
            QVERIFY(e.position());
            QCOMPARE(e.position()->path, u"kasse.csv"_s);
            QCOMPARE(e.position()->line, line);
        }
    }

    void ledgerRefusesDuplicateNumbers()
    {
        // The event already has a sponsor 4. With two of them a reference could not say whose
        // payment it is, so the ledger is not built at all.
        std::vector<payments::SponsorDue> sponsors = eventSponsors();
        sponsors.push_back({4, u"Noch einer"_s, QString(), 0});
        QCOMPARE(messageOf([&] { Ledger(u"K7Q2"_s, sponsors, {}); }), u"Die Sponsornummer 4 ist mehrfach vergeben."_s);
    }

    void tablesCsv()
    {
        Ledger ledger = eventLedger();
        // Makes one booking fill two rows in the table, 2,00 and 68,00, and two sponsors overpaid
        // with a negative open amount.
        ledger.assign(5, {{7, 200}, {5, 6800}});
        const std::vector<sponsoring::NamedBytes> files = payments::EncodePaymentsCsv(ledger);
        QCOMPARE(files.size(), std::size_t(2));
        QCOMPARE(files[0].fileName, u"zahlungen.csv"_s);
        QCOMPARE(files[1].fileName, u"buchungen.csv"_s);
        // A name starting with a minus gets an apostrophe, while the amount -68,00 in the same row
        // does not, since it has to stay a number. Addresses with a line break or a semicolon are
        // quoted.
        const QByteArray zahlungen =
            "\xEF\xBB\xBF"
            "Sponsornummer;Sponsor;Anschrift;Referenz;Betrag;Bezahlt;Offen;Status\r\n"
            "1;Hans Müller;\"Hauptstr. 1\n12345 Stadt\";RF39 K7Q2 0001;46,00;46,00;0,00;bezahlt\r\n"
            "2;Erika Mustermann;;RF12 K7Q2 0002;20,00;0,00;20,00;offen\r\n"
            "4;Gabi Schön;;RF55 K7Q2 0004;25,00;10,00;15,00;teilweise\r\n"
            "5;'-Minus e.V.;;RF28 K7Q2 0005;0,00;68,00;-68,00;überzahlt\r\n"
            "7;Überzahler;;RF71 K7Q2 0007;1,00;2,00;-1,00;überzahlt\r\n"
            "12;Autohaus Weiß KG;\"Ring 2; Hof\";RF33 K7Q2 0012;15,50;0,00;15,50;offen\r\n"
            "42;Autohaus Weiß;;RF96 K7Q2 0042;14,50;0,00;14,50;offen\r\n";
        // Compared as text and not as bytes, so a failure prints readable umlauts.
        QCOMPARE(QString::fromUtf8(files[0].bytes), QString::fromUtf8(zahlungen));
        // The ambiguous booking has one row with an empty sponsor number, and each share of a
        // split booking repeats the day, name and purpose. The amounts still add up to those of
        // the bookings.
        const QByteArray buchungen =
            "\xEF\xBB\xBF"
            "Buchungstag;Betrag;Name;IBAN;Verwendungszweck;Sponsornummer;Zuordnung\r\n"
            "01.03.2024;46,00;Müller, Hans;DE02120300000000202051;Lauf RF39 K7Q2 0001;1;Referenz\r\n"
            "01.03.2024;30,00;Autohaus Weiß;;RF96K7Q20042 RF33K7Q20012;;mehrdeutig\r\n"
            "02.03.2024;20,00;ERIKA MUSTERMANN;;Spende Lauf;;nicht zugeordnet\r\n"
            "02.03.2024;10,00;Gabi Schön;;RF55K7Q20004 RF99K7Q29999;4;Referenz\r\n"
            "03.03.2024;5,00;X;;RF44K7Q29999;;nicht zugeordnet\r\n"
            "03.03.2024;2,00;'@Firma;;'=SUMME(A1);7;von Hand\r\n"
            "03.03.2024;68,00;'@Firma;;'=SUMME(A1);5;von Hand\r\n";
        QCOMPARE(QString::fromUtf8(files[1].bytes), QString::fromUtf8(buchungen));
    }

    void tablesStaged()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const Ledger ledger = eventLedger();
        // Dropped uncommitted, nothing is left behind.
        payments::StagePaymentsCsv(ledger, folder.path());
        // Hidden entries are listed as well, so a temporary file with a leading dot would be
        // noticed.
        QVERIFY(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
        // Both files are staged before the first commit. If staging fails, neither table has been
        // replaced yet.
        for (auto &file : payments::StagePaymentsCsv(ledger, folder.path()))
            file->commit();
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), (QStringList{u"buchungen.csv"_s, u"zahlungen.csv"_s}));
        // The missing folder is noticed when staging, before anything is committed.
        QVERIFY_THROWS_EXCEPTION(platform::FileCreateError,
                                 payments::StagePaymentsCsv(ledger, folder.filePath(u"fehlt"_s)));
    }

    // Runs in the German locale too (test_payments_de): numbers in the sheets keep their point.
    void workbook()
    {
        Ledger ledger = eventLedger();
        ledger.assign(1, {{42, 1450}, {12, 1550}});
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(u"zahlungen.xlsx"_s);
        // Committed at once, since the archive is read back from its final path below.
        payments::StagePaymentsWorkbook(ledger, path)->commit();
        const QByteArray book = unzipMember(path, u"xl/workbook.xml"_s);
        QVERIFY(book.indexOf("name=\"Zahlungen\"") >= 0);
        // The position in the XML gives the order of the sheets. The check before this one makes
        // sure that the first name exists, because a missing one has index -1 and would pass as
        // smaller.
        QVERIFY(book.indexOf("name=\"Zahlungen\"") < book.indexOf("name=\"Buchungen\""));
        const QByteArray styles = unzipMember(path, u"xl/styles.xml"_s);
        QVERIFY(styles.contains("<b/>"));
        QVERIFY(styles.contains("\xE2\x82\xAC"));
        QVERIFY(styles.contains("dd.mm.yyyy"));
        // Read before the sheets, whose text cells hold nothing but indexes into this list.
        const QStringList strings = sharedStrings(unzipMember(path, u"xl/sharedStrings.xml"_s));
        const auto sponsors = sheetCells(unzipMember(path, u"xl/worksheets/sheet1.xml"_s), strings);
        const auto bookings = sheetCells(unzipMember(path, u"xl/worksheets/sheet2.xml"_s), strings);
        // Splits off what sheetCells put before the first "#", the value with its kind.
        auto value = [](const QMap<QString, QString> &cells, const QString &cell) {
            return cells.value(cell).section(u'#', 0, 0);
        };
        // The part after the "#", a style number. Only whether two cells share a style is
        // compared, because the numbers themselves depend on the writer.
        auto style = [](const QMap<QString, QString> &cells, const QString &cell) {
            return cells.value(cell).section(u'#', 1);
        };
        QCOMPARE(sponsors.value(u"pane"_s), u"1/frozen"_s);
        QCOMPARE(bookings.value(u"pane"_s), u"1/frozen"_s);
        QCOMPARE(value(sponsors, u"A1"_s), u"s:Sponsornummer"_s);
        QCOMPARE(value(sponsors, u"H1"_s), u"s:Status"_s);
        QCOMPARE(value(sponsors, u"A2"_s), u"n:1"_s);
        QCOMPARE(value(sponsors, u"C2"_s), u"s:Hauptstr. 1\n12345 Stadt"_s);
        QCOMPARE(value(sponsors, u"D2"_s), u"s:RF39 K7Q2 0001"_s);
        // The ledger's 4600 cents become 46 euros, stored as a number, so a spreadsheet can
        // calculate with it.
        QCOMPARE(value(sponsors, u"E2"_s), u"n:46"_s);
        QCOMPARE(value(sponsors, u"H2"_s), u"s:bezahlt"_s);
        QCOMPARE(value(sponsors, u"B5"_s), u"s:-Minus e.V."_s); // a cell is never a formula
        // Row 7 is sponsor 12, the sixth after the header. The point in 15.5 is required by the
        // format, whatever the locale.
        QCOMPARE(value(sponsors, u"E7"_s), u"n:15.5"_s);
        QCOMPARE(value(sponsors, u"G7"_s), u"n:0"_s);
        QCOMPARE(value(sponsors, u"G4"_s), u"n:15"_s);
        // The amount has its currency format and the sponsor number has none; with one style for
        // both, number 1 would read as an amount.
        QVERIFY(style(sponsors, u"E2"_s) != style(sponsors, u"A2"_s));
        QVERIFY(style(sponsors, u"A1"_s) != style(sponsors, u"A2"_s));
        QCOMPARE(value(bookings, u"A1"_s), u"s:Buchungstag"_s);
        QCOMPARE(value(bookings, u"A2"_s), u"n:45352"_s); // 1 March 2024 as a spreadsheet day
        // A date is stored as a plain number of days. Its style alone makes it appear as a date,
        // so it must differ from that of the amount.
        QVERIFY(style(bookings, u"A2"_s) != style(bookings, u"B2"_s));
        QCOMPARE(value(bookings, u"B2"_s), u"n:46"_s);
        QCOMPARE(value(bookings, u"F2"_s), u"n:1"_s);
        QCOMPARE(value(bookings, u"G2"_s), u"s:Referenz"_s);
        // The split booking: a row per share.
        QCOMPARE(value(bookings, u"B3"_s), u"n:14.5"_s);
        QCOMPARE(value(bookings, u"F3"_s), u"n:42"_s);
        QCOMPARE(value(bookings, u"B4"_s), u"n:15.5"_s);
        QCOMPARE(value(bookings, u"F4"_s), u"n:12"_s);
        QCOMPARE(value(bookings, u"G4"_s), u"s:von Hand"_s);
        QVERIFY(!bookings.contains(u"F5"_s)); // unassigned: no number
        // Row 8 because the split booking takes two rows. The text has no apostrophe here, unlike
        // in the CSV: stored as a shared string it is text by type.
        QCOMPARE(value(bookings, u"E8"_s), u"s:=SUMME(A1)"_s);
    }

    void receiptSettingsRead()
    {
        QTemporaryDir dir;
        const payments::ReceiptSettings read =
            payments::ParseReceiptSettings(receiptIni(), u"verein.ini"_s, dir.path());
        // The two-character sequence for a line break in the file has become a real one, so the
        // name and address of the issuer print on three lines.
        QCOMPARE(read.issuer, u"Förderverein der Goethe-Schule e.V.\nSchulweg 1\n12345 Musterstadt"_s);
        QCOMPARE(read.exemptionNotice, QDate(2021, 3, 14));
        QCOMPARE(read.assessmentPeriod, u"2019 bis 2021"_s);
        // Three states are possible: yes, no and not stated. A missing answer must not pass as no,
        // since it is reported as missing data.
        QCOMPARE(read.membershipFeesDeductible, std::optional<bool>(false));
        QCOMPARE(read.signer, u"Erika Muster, Kassenwartin"_s);
        QVERIFY(payments::MissingReceiptData(read).isEmpty());
        // Stored in the event's settings and read back alike, the facsimile included.
        payments::ReceiptSettings withImage = read;
        withImage.machineNotifiedOn = QDate(2025, 1, 2);
        // The length is given so that the array holds exactly these 12 bytes, some of which are
        // not text. They have to survive being stored unchanged.
        withImage.signatureImage = QByteArray("\x89PNG\r\n\x1a\nrest", 12);
        withImage.simplifiedNote = true;
        // Compares the settings as a whole after writing and reading them, so a field forgotten on
        // either side is noticed.
        QCOMPARE(payments::FromEventSettings(payments::ToEventSettings(withImage)), withImage);
        // Each key that is written has to be in the list of known keys. A new setting that is
        // stored but not added there fails here.
        for (const QString &key : payments::ToEventSettings(withImage).keys())
            QVERIFY2(payments::ReceiptEventKeys().contains(key), qPrintable(key));
    }

    void receiptSettingsRefused_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("message");
        // Replaces within the complete file, so the other lines keep their numbers and the rest
        // stays valid. Each row then fails for the one reason it names.
        const auto replaced = [](const QString &from, const QString &to) {
            return QString::fromUtf8(receiptIni()).replace(from, to).toUtf8();
        };
        QTest::newRow("unknown key") << receiptIni(u"Kontonummer = 1\n"_s)
                                     << u"In \"verein.ini\", Zeile 12: Den Schlüssel \"Kontonummer\" gibt es nicht; "
                                        "erlaubt sind Aussteller, Finanzamt, Steuernummer, Freistellungsbescheid, "
                                        "Veranlagungszeitraum, Feststellung60a, Zwecke, MitgliedsbeitraegeAbziehbar, "
                                        "Ort, Unterzeichner, MaschinellAngezeigtAm, Unterschriftsbild."_s;
        QTest::newRow("impossible date")
            << replaced(u"14.03.2021"_s, u"31.02.2021"_s)
            << u"In \"verein.ini\", Zeile 6: Freistellungsbescheid: \"31.02.2021\" ist kein Datum der Form TT.MM.JJJJ."_s;
        QTest::newRow("ISO date") << replaced(u"14.03.2021"_s, u"2021-03-14"_s)
                                  << u"In \"verein.ini\", Zeile 6: Freistellungsbescheid: \"2021-03-14\" ist kein "
                                     "Datum der Form TT.MM.JJJJ."_s;
        // The answer has to be in lower case, exactly "ja" or "nein"; anything else is refused and
        // not taken for no.
        QTest::newRow("yes/no") << replaced(u"Abziehbar = nein"_s, u"Abziehbar = Nein"_s)
                                << u"In \"verein.ini\", Zeile 9: MitgliedsbeitraegeAbziehbar muss \"ja\" oder "
                                   "\"nein\" sein, nicht \"Nein\"."_s;
        // Five digits are too few. The one in the complete file, 12/345/67890, has ten, the
        // smallest number allowed.
        QTest::newRow("tax number") << replaced(u"12/345/67890"_s, u"12/345"_s)
                                    << u"In \"verein.ini\", Zeile 5: Die Steuernummer \"12/345\" ist keine "
                                       "Steuernummer (10 bis 13 Ziffern, getrennt durch \"/\" oder Leerzeichen)."_s;
        QTest::newRow("twice") << receiptIni(u"Ort = Anderswo\n"_s)
                               << u"In \"verein.ini\", Zeile 12: Ort steht schon in Zeile 10."_s;
        QTest::newRow("no equals") << receiptIni(u"Ort Musterstadt\n"_s)
                                   << u"In \"verein.ini\", Zeile 12: \"Ort Musterstadt\" ist keine Zeile der Form "
                                      "\"Schlüssel = Wert\"."_s;
        // The heading is right in itself but comes after other lines. It may stand only at the
        // beginning, even if it is the same one again.
        QTest::newRow("late header") << receiptIni(u"[Zuwendungen]\n"_s)
                                     << u"In \"verein.ini\", Zeile 12: Hier darf nur am Anfang die Überschrift "
                                        "\"[Zuwendungen]\" stehen, nicht \"[Zuwendungen]\"."_s;
        QTest::newRow("line break in one-line value")
            << replaced(u"Ort = Musterstadt"_s, u"Ort = Muster\\nstadt"_s)
            << u"In \"verein.ini\", Zeile 10: Der Wert von Ort muss in einer Zeile stehen."_s;
        QTest::newRow("purpose repeats Förderung")
            << replaced(u"Zwecke = der"_s, u"Zwecke = Förderung der"_s)
            << u"In \"verein.ini\", Zeile 8: Zwecke setzt \"Förderung …\" fort: bitte ohne \"Förderung\" beginnen "
               "(z. B. \"der Erziehung, Volks- und Berufsbildung\")."_s;
        // The message has no line number because neither line is wrong alone; such conflicts can
        // be judged only after the whole file has been read.
        QTest::newRow("both notices") << receiptIni(u"Feststellung60a = 01.02.2024\n"_s)
                                      << u"In \"verein.ini\": Freistellungsbescheid und Feststellung60a schließen sich "
                                         "aus: Die Feststellung nach § 60a AO gilt nur, solange kein "
                                         "Freistellungsbescheid ergangen ist."_s;
        // A notice needs its assessment period. This too is found at the end, as the missing line
        // has no number to report.
        QTest::newRow("period missing") << replaced(u"Veranlagungszeitraum = 2019 bis 2021\n"_s, QString())
                                        << u"In \"verein.ini\": Zum Freistellungsbescheid fehlt der "
                                           "Veranlagungszeitraum."_s;
        QTest::newRow("facsimile missing") << receiptIni(u"MaschinellAngezeigtAm = 02.01.2025\n"_s)
                                           << u"In \"verein.ini\": Zu MaschinellAngezeigtAm fehlt das "
                                              "Unterschriftsbild."_s;
        QTest::newRow("image not found") << receiptIni(u"Unterschriftsbild = fehlt.png\n"_s)
                                         << u"In \"verein.ini\", Zeile 12: Unterschriftsbild: Die Datei \"fehlt.png\" "
                                            "kann nicht gelesen werden."_s;
        // The byte FC is ü in Windows-1252 but cannot occur in UTF-8. The file is refused as a
        // whole instead of replacing characters in a name that ends up on receipts.
        QTest::newRow("not UTF-8") << QByteArray("Ort = M\xfcnchen\n")
                                   << u"Die Datei \"verein.ini\" ist keine UTF-8-Textdatei."_s;
    }
    void receiptSettingsRefused()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QCOMPARE(messageOf([&] { payments::ParseReceiptSettings(ini, u"verein.ini"_s, dir.path()); }), message);
    }

    void receiptSettingsPartial()
    {
        QTemporaryDir dir;
        // Neither the heading nor the remaining keys are needed to read a file, and CR LF line
        // ends are accepted.
        const payments::ReceiptSettings partial =
            payments::ParseReceiptSettings("Ort = Musterstadt\r\n# Rest folgt\r\n", u"verein.ini"_s, dir.path());
        QCOMPARE(partial.place, u"Musterstadt"_s);
        // Missing data is no error when reading; it is reported when receipts are wanted. The
        // notice and the determination appear as one item, since one of them is enough.
        QCOMPARE(payments::MissingReceiptDataText(payments::MissingReceiptData(partial)),
                 u"Für Zuwendungsbestätigungen fehlen noch Angaben des Vereins: Aussteller, Finanzamt, Steuernummer, "
                 "Freistellungsbescheid oder Feststellung60a, Zwecke, MitgliedsbeitraegeAbziehbar, Unterzeichner."_s);
    }

    // § 63 Abs. 5 AO counted to the day.
    void exemptionAge_data()
    {
        QTest::addColumn<QDate>("notice");
        QTest::addColumn<bool>("determination");
        QTest::addColumn<QDate>("issued");
        QTest::addColumn<QString>("refusal");
        // The last permitted day is the anniversary itself; the day after is refused.
        QTest::newRow("five years to the day") << QDate(2021, 3, 14) << false << QDate(2026, 3, 14) << QString();
        QTest::newRow("five years and a day")
            << QDate(2021, 3, 14) << false << QDate(2026, 3, 15)
            << u"Der Freistellungsbescheid vom 14.03.2021 ist am 15.03.2026 älter als fünf Jahre; dafür darf keine "
               "Zuwendungsbestätigung mehr ausgestellt werden."_s;
        // The year 2025 has no 29 February, so the period ends on the 28th and not on 1 March,
        // which the next row refuses.
        QTest::newRow("29 February") << QDate(2020, 2, 29) << false << QDate(2025, 2, 28) << QString();
        QTest::newRow("29 February, a day later")
            << QDate(2020, 2, 29) << false << QDate(2025, 3, 1)
            << u"Der Freistellungsbescheid vom 29.02.2020 ist am 01.03.2025 älter als fünf Jahre; dafür darf keine "
               "Zuwendungsbestätigung mehr ausgestellt werden."_s;
        // A determination under § 60a lasts three years instead of five, with the same rule for
        // the last day.
        QTest::newRow("60a three years to the day") << QDate(2023, 6, 30) << true << QDate(2026, 6, 30) << QString();
        QTest::newRow("60a three years and a day") << QDate(2023, 6, 30) << true << QDate(2026, 7, 1)
                                                   << u"Die Feststellung nach § 60a AO vom 30.06.2023 ist am "
                                                      u"01.07.2026 älter als drei Jahre; dafür darf keine "
                                                      "Zuwendungsbestätigung mehr ausgestellt werden."_s;
    }
    void exemptionAge()
    {
        // The flag decides which of the two dates is set; the other stays invalid, and with it the
        // choice between three and five years.
        QFETCH(QDate, notice);
        QFETCH(bool, determination);
        QFETCH(QDate, issued);
        QFETCH(QString, refusal);
        payments::ReceiptSettings settings;
        (determination ? settings.statusDetermination : settings.exemptionNotice) = notice;
        QCOMPARE(payments::ExemptionAgeRefusal(settings, issued).value_or(QString()), refusal);
    }

    // Which money may be certified, from bookings assigned to sponsors.
    void certifiable_data()
    {
        QTest::addColumn<std::vector<Booking>>("bookings");
        QTest::addColumn<bool>("company3");
        QTest::addColumn<QString>("due");
        // Takes the day in May 2026 with two digits and puts the sponsor's reference into the
        // text, so the ledger assigns the booking by itself.
        const auto b = [](const QString &day, qint64 cents, const QString &payer, int sponsor) {
            return booking(u"2026-05-"_s + day, cents, payer, ref(sponsor));
        };
        QTest::newRow("one payment each")
            << std::vector<Booking>{b(u"11"_s, 5000, u"Hans Müller"_s, 1), b(u"12"_s, 3000, u"Erika Mustermann"_s, 2)}
            << false << u"1: 11.05. 5000 (1) | 2: 12.05. 3000 (1)"_s;
        // The later payment is listed first and still comes out second, because a receipt lists
        // its gifts by day. Both spellings of the payer share a word with "Hans Müller".
        QTest::newRow("several: by day") << std::vector<Booking>{b(u"20"_s, 2000, u"MUELLER HANS"_s, 1),
                                                                 b(u"11"_s, 3000, u"Müller"_s, 1)}
                                         << false << u"1: 11.05. 3000, 20.05. 2000 (2)"_s;
        QTest::newRow("company left out")
            << std::vector<Booking>{b(u"11"_s, 10000, u"Autohaus Weiß GmbH"_s, 3)} << true << QString();
        // The payer's "GmbH" decides nothing. Whether a sponsor is a company comes from the rules
        // that are handed in.
        QTest::newRow("company without the mark")
            << std::vector<Booking>{b(u"11"_s, 10000, u"Autohaus Weiß GmbH"_s, 3)} << false << u"3: 11.05. 10000 (1)"_s;
        // One shared word is enough, so "Erika M." passes for Erika Mustermann. "Oma Grete Schulz"
        // shares none with Hans Müller, and her gift is held back until someone confirms the
        // payer.
        QTest::newRow("payer differs") << std::vector<Booking>{b(u"11"_s, 5000, u"Oma Grete Schulz"_s, 1),
                                                               b(u"12"_s, 3000, u"Erika M."_s, 2)}
                                       << false << u"2: 12.05. 3000 (1) | Zahler 1 Oma Grete Schulz"_s;
        // Without a payer's name there is nothing that could contradict the sponsor, so the gift
        // is due.
        QTest::newRow("cash has no payer")
            << std::vector<Booking>{b(u"11"_s, 5000, QString(), 1)} << false << u"1: 11.05. 5000 (1)"_s;
        // The reversal cancels the payment of the same amount, not the latest one. What is left is
        // the 3000 of the 12th, but the receipt covers all three bookings so that none of them
        // turns up again.
        QTest::newRow("returned transfer cancels its payment")
            << std::vector<Booking>{b(u"11"_s, 2000, u"Hans Müller"_s, 1), b(u"12"_s, 3000, u"Hans Müller"_s, 1),
                                    b(u"15"_s, -2000, u"Hans Müller"_s, 1)}
            << false << u"1: 12.05. 3000 (3)"_s;
        // No payment has this amount, so it is taken off the latest: 3000 - 500 = 2500, while the
        // older gift keeps its sum.
        QTest::newRow("reversal of another amount comes off the latest")
            << std::vector<Booking>{b(u"11"_s, 2000, u"Hans Müller"_s, 1), b(u"12"_s, 3000, u"Hans Müller"_s, 1),
                                    b(u"15"_s, -500, u"Hans Müller"_s, 1)}
            << false << u"1: 11.05. 2000, 12.05. 2500 (3)"_s;
        QTest::newRow("everything taken back")
            << std::vector<Booking>{b(u"11"_s, 2000, u"Hans Müller"_s, 1), b(u"15"_s, -2000, u"Hans Müller"_s, 1)}
            << false << QString();
        // A reversal may be dated before its payment. It is still set off, 2500 - 2000 = 500, on
        // the day of the payment.
        QTest::newRow("taken back before it came")
            << std::vector<Booking>{b(u"10"_s, -2000, u"Hans Müller"_s, 1), b(u"11"_s, 2500, u"Hans Müller"_s, 1)}
            << false << u"1: 11.05. 500 (2)"_s;
        // After 1000 are used up, 1500 remain without a payment to come off. Nothing is due, and
        // the rest is reported and not dropped.
        QTest::newRow("more taken back than open")
            << std::vector<Booking>{b(u"11"_s, 1000, u"Hans Müller"_s, 1), b(u"15"_s, -2500, u"Hans Müller"_s, 1)}
            << false << u"offen 1 -1500"_s;
        QTest::newRow("unassigned counts for nobody")
            << std::vector<Booking>{booking(u"2026-05-11"_s, 5000, u"Hans Müller"_s, u"Spende"_s)} << false
            << QString();
    }
    void certifiable()
    {
        QFETCH(std::vector<Booking>, bookings);
        QFETCH(bool, company3);
        QFETCH(QString, due);
        payments::CertifyRules rules;
        if (company3)
            rules.companies.insert(3);
        const payments::Certifiable c = payments::WhatMayBeCertified(giftLedger(bookings), rules);
        QCOMPARE(dueLine(c), due);
        // Holds for each row: no receipt is made out for nothing, and its gifts are in order of
        // their days.
        for (const payments::DueReceipt &r : c.due) {
            QVERIFY(r.total() > 0);
            QVERIFY(std::is_sorted(r.gifts.begin(), r.gifts.end(),
                                   [](const payments::Gift &x, const payments::Gift &y) { return x.date < y.date; }));
        }
    }

    // What a receipt covers is not due again; the payer confirmed is; what a cancelled receipt
    // freed is due again.
    void certifiedOnce()
    {
        const Ledger ledger = giftLedger({booking(u"2026-05-11"_s, 5000, u"Oma Grete"_s, ref(1)),
                                          booking(u"2026-05-12"_s, 3000, u"Erika Mustermann"_s, ref(2))});
        payments::CertifyRules rules;
        const payments::Certifiable first = payments::WhatMayBeCertified(ledger, rules);
        QCOMPARE(dueLine(first), u"2: 12.05. 3000 (1) | Zahler 1 Oma Grete"_s);
        // All covered bookings are marked and not just the gifts listed, as issuing a receipt
        // does.
        for (const payments::GiftId &id : first.due.front().covers)
            rules.certified.insert(id);
        QCOMPARE(dueLine(payments::WhatMayBeCertified(ledger, rules)), u"Zahler 1 Oma Grete"_s);
        // The confirmation belongs to this one gift by its id, not to the payer or the sponsor in
        // general.
        rules.confirmedPayers.insert(first.payerDiffers.front().gift.id);
        QCOMPARE(dueLine(payments::WhatMayBeCertified(ledger, rules)), u"1: 11.05. 5000 (1)"_s);
        // Emptying the set has the effect of cancelling the receipt: its payments are no longer
        // taken and become due again.
        rules.certified.clear();
        QCOMPARE(dueLine(payments::WhatMayBeCertified(ledger, rules)), u"1: 11.05. 5000 (1) | 2: 12.05. 3000 (1)"_s);
    }

    void receiptRegister()
    {
        payments::IssuedReceipt single;
        single.number = u"2026-0001"_s;
        single.issued = QDate(2026, 7, 1);
        single.sponsor = 12;
        single.name = u"=Hans Müller"_s;
        single.total = 123456;
        // With the same first and last day the register prints one date; the second receipt, with
        // two different days, prints "11.05.2026 bis 02.06.2026".
        single.firstDay = single.lastDay = QDate(2026, 5, 11);
        single.covers = {{u"k1"_s, 0, 12}};
        payments::IssuedReceipt collective = single;
        collective.number = u"2026-0002"_s;
        collective.sponsor = 3;
        collective.name = u"Erika Mustermann"_s;
        collective.total = 5050;
        collective.lastDay = QDate(2026, 6, 2);
        collective.collective = true;
        // Both gifts have the same key and differ in their occurrence, as two equal transfers do.
        collective.covers = {{u"k2"_s, 0, 3}, {u"k2"_s, 1, 3}};
        std::vector<payments::IssuedReceipt> issued{single, collective};
        // The entry is changed in place and stays in the register with day and reason, so its
        // number is not lost.
        payments::CancelReceipt(issued, u"2026-0001"_s, u"-falscher Betrag"_s, QDate(2026, 7, 3));
        QCOMPARE(
            payments::EncodeReceiptRegister(issued),
            "\xEF\xBB\xBFNr;Datum;Sponsornummer;Sponsor;Betrag;Zeitraum;Art;Storniert;Grund\r\n"
            "2026-0001;01.07.2026;12;'=Hans M\xC3\xBCller;1234,56;11.05.2026;Einzelbest\xC3\xA4tigung;03.07.2026;"
            "'-falscher Betrag\r\n"
            "2026-0002;01.07.2026;3;Erika Mustermann;50,50;11.05.2026 bis 02.06.2026;Sammelbest\xC3\xA4tigung;;\r\n"_ba);
        // The cancelled receipt frees its payments; numbers go on from the highest, also in a
        // new year.
        QCOMPARE(payments::CertifiedGifts(issued), (QSet<payments::GiftId>{{u"k2"_s, 0, 3}, {u"k2"_s, 1, 3}}));
        // The year follows the day of issue while the counter goes on from 0002, so the counter
        // alone already tells two receipts apart.
        QCOMPARE(payments::NextReceiptNumbers(issued, QDate(2027, 1, 2), 2),
                 (QStringList{u"2027-0003"_s, u"2027-0004"_s}));
        // An empty register starts the counter at 0001.
        QCOMPARE(payments::NextReceiptNumbers({}, QDate(2026, 7, 1), 1), QStringList{u"2026-0001"_s});
        QCOMPARE(messageOf([&] { payments::CancelReceipt(issued, u"2026-0009"_s, u"x"_s, QDate(2026, 7, 3)); }),
                 u"Eine Zuwendungsbestätigung Nr. 2026-0009 gibt es nicht."_s);
    }

    // A sponsor is a company when any of its rows says so, matched by name and address.
    void companySponsors()
    {
        sponsoring::SponsorList list;
        // Of the two rows for Ring 3 only the second is marked as a company, which is enough. The
        // one at Markt 1 has the same name but counts as another sponsor.
        list.pledges = {{1, u"Autohaus Weiß"_s, 0, 5000, std::nullopt, u"Ring 3"_s, false, 2},
                        {2, u"Autohaus Weiß"_s, 0, 5000, std::nullopt, u"Ring 3"_s, true, 3},
                        {3, u"Autohaus Weiß"_s, 0, 5000, std::nullopt, u"Markt 1"_s, false, 4},
                        {4, u"Oma Ilse"_s, 0, 500, std::nullopt, QString(), false, 5},
                        {5, u"Unbekannt GmbH"_s, 0, 500, std::nullopt, QString(), true, 6}};
        const std::vector<payments::NumberedName> numbers{
            {7, u"Autohaus Weiß"_s, u"Ring 3"_s}, {8, u"Autohaus Weiß"_s, u"Markt 1"_s}, {9, u"Oma Ilse"_s, QString()}};
        // Number 8 stays out because of its address. The marked "Unbekannt GmbH" has no number in
        // the list and is passed over.
        QCOMPARE(payments::CompanySponsors(list, numbers), QSet<int>{7});
    }

    // Makes sure the German run really formats numbers the German way where C code asks.
    void germanLocaleInEffect()
    {
        // The same program runs under different locales, and this check makes sense in the German
        // run alone. Elsewhere it is skipped and not counted as passed.
        if (!qEnvironmentVariable("LC_ALL").startsWith(u"de_DE"_s))
            QSKIP("runs in the German locale only");
        char text[16];
        // The %g of C uses the decimal sign of the current locale. If the German one is not
        // installed, "0.5" comes out and the test fails, which shows that the run would not have
        // checked the workbook under German number rules.
        std::snprintf(text, sizeof text, "%g", 0.5);
        QCOMPARE(QByteArray(text), QByteArray("0,5"));
    }
};

// Provides a main function with a QCoreApplication and no graphical interface, so the tests run
// without a display.
QTEST_GUILESS_MAIN(TestPayments)
#include "test_payments.moc"
