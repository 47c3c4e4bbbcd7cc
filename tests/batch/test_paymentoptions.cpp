// The batch tool's payments: the payee checked on the command line, statements kept in a new
// event and used again from it without counting a booking twice, the treasurer's assignments by
// hand applied, the payment tables and reminders written, and payments refused without an event.
#include "batch/batchrun.h"
#include "event/eventfile.h"
#include "event/eventlock.h"
#include "payments/bookings.h"
#include "payments/statementfile.h"
#include "platform/errors.h"
#include "tests/support/batchrunner.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

using namespace Qt::StringLiterals;
using testsupport::readAll;
using testsupport::runBatch;
using testsupport::snapshot;
using testsupport::withoutWarnings;

namespace {

// TEST_DATA has to be defined as a string literal, because QStringLiteral builds the string at
// compile time. It should name an absolute directory: refused() changes the current directory
// before it passes such paths to the tool.
const QString kData = QStringLiteral(TEST_DATA);

// Joins with a single slash, so TEST_DATA carries none at its end and name starts without one.
QString data(const QString &name)
{
    return kData + u'/' + name;
}

// Sponsors, runners and laps of a small run; laps 5 s apart count.
QStringList runInputs()
{
    // The lap file stands at the end without an option of its own. Tests append this list after
    // their own option and value pairs, so no value is separated from its option.
    return {u"--sponsors"_s,
            data(u"sponsoring/sponsorenliste.csv"_s),
            u"--participants"_s,
            data(u"sponsoring/teilnehmerliste.csv"_s),
            u"--min-lap-seconds"_s,
            u"5"_s,
            data(u"sponsoring/laps.txt"_s)};
}

// The first three bytes are the UTF-8 byte order mark. It is part of the expected file, so a table
// written without it fails the comparison.
const QByteArray kHeader = "\xef\xbb\xbfSponsornummer;Sponsor;Anschrift;Referenz;Betrag;Bezahlt;Offen;Status\r\n";

// Turns a PDF into text with the external program pdftotext, which must be installed where the
// tests run. The layout option keeps table columns side by side on one line, which the patterns in
// cashPayments() rely on, and the dash sends the text to standard output.
QString pdfText(const QString &path)
{
    QProcess text;
    text.start(u"pdftotext"_s, {u"-layout"_s, path, u"-"_s});
    // False also when the program could not be started. The empty text returned then fails a check
    // that something is contained but satisfies a check that something is absent, so callers need
    // at least one positive check on the same text.
    if (!text.waitForFinished(30000))
        return {};
    return QString::fromUtf8(text.readAllStandardOutput());
}

} // namespace

// Each test builds its own event in a temporary directory, runs the batch tool on it through
// runBatch() and then examines exit status, messages and files. No members are shared, so the
// tests do not depend on their order.
class TestPaymentOptions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keptInTheEventAndUsedAgain();
    void assignedByHand();
    void cashPayments();
    void receiptsIssuedOnce();
    void receiptsAllOrNoneOnFullDisk();
    // Qt Test pairs a slot with the one of the same name plus "_data": it calls that one first and
    // then runs the test once for each row it added. Renaming one of the two breaks the pair.
    void refused_data();
    void refused();
    void storedPayee_data();
    void storedPayee();
};

// A first run creates the event and writes tables, letters and reminders. Its two tables are then
// the yardstick for later runs that get the event instead of the input files.
void TestPaymentOptions::keptInTheEventAndUsedAgain()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString event = dir.filePath(u"fest.sponsorenlauf"_s);
    // The tables have fixed file names, so each of the three runs needs a directory of its own to
    // be compared with the others.
    QVERIFY(QDir(dir.path()).mkpath(u"a"_s) && QDir(dir.path()).mkpath(u"b"_s) && QDir(dir.path()).mkpath(u"c"_s));
    // Name, IBAN and BIC are deliberately untidy: blanks around the name, groups and lower case in
    // the IBAN, lower case in the BIC. The checks on the stored settings below expect the tidy
    // forms.
    const auto result = runBatch(QStringList{u"--new-event"_s,      event,
                                             u"--event-code"_s,     u"K7Q2"_s,
                                             u"--payee-name"_s,     u" Förderverein Grundschule Süd "_s,
                                             u"--payee-iban"_s,     u"de89 3704 0044 0532 0130 00"_s,
                                             u"--payee-bic"_s,      u"cobadeffxxx"_s,
                                             u"--payee-address"_s,  u"Schulweg 1, 12345 Musterstadt"_s,
                                             u"--date"_s,           u"9. Mai 2026"_s,
                                             u"--reminder-date"_s,  u"3. Juli 2026"_s,
                                             u"--bank-statement"_s, data(u"payments/dkb.csv"_s),
                                             u"--bank-statement"_s, data(u"payments/camt053_v08.xml"_s),
                                             u"--payments-csv"_s,   dir.filePath(u"a"_s),
                                             u"--letters"_s,        dir.filePath(u"briefe.pdf"_s),
                                             u"--reminders"_s,      dir.filePath(u"erinnerungen.pdf"_s)}
                                 + runInputs());
    // Compared before the status, because a failed check leaves the function: the report then
    // shows what the tool said and not just a number.
    QCOMPARE(withoutWarnings(result.err), QString());
    QCOMPARE(result.status, batch::ExitOk);

    // Sponsor 2 paid by reference; the last booking names 2 and 4, so it waits for the treasurer.
    const QByteArray payments = readAll(dir.filePath(u"a/zahlungen.csv"_s));
    // "Offen" is "Betrag" less "Bezahlt": 20,00 - 20,00 = 0,00 for sponsor 2. Sponsor 4 stays at
    // 0,00 paid, since an ambiguous booking counts for nobody. A reference is RF, two check
    // digits, the event code and the sponsor number in four digits. The literal breaks after \xa4
    // because the following c is a hexadecimal digit and would be read as part of the escape.
    QCOMPARE(payments,
             kHeader
                 + "1;B\xc3\xa4"
                   "ckerei Korn;\"Hauptstr. 1\n12345 Musterstadt\";RF39 K7Q2 0001;9,00;0,00;9,00;offen\r\n"
                   "2;Oma Berg;;RF12 K7Q2 0002;20,00;20,00;0,00;bezahlt\r\n"
                   "3;Autohaus Blitz;;RF82 K7Q2 0003;10,00;0,00;10,00;offen\r\n"
                   "4;Opa;;RF55 K7Q2 0004;25,00;0,00;25,00;offen\r\n"
                   "5;Tante;;RF28 K7Q2 0005;5,00;0,00;5,00;offen\r\n"
                   "6;Nachbar;;RF98 K7Q2 0006;0,00;0,00;0,00;ohne Betrag\r\n"
                   "7;\"Firma \"\"Schnell\"\"\";;RF71 K7Q2 0007;2,00;0,00;2,00;offen\r\n"
                   "8;Onkel;;RF44 K7Q2 0008;0,00;0,00;0,00;ohne Betrag\r\n");
    const QByteArray bookings = readAll(dir.filePath(u"a/buchungen.csv"_s));
    // The booking carries the reference without blanks, RF12K7Q20002, and is still matched to RF12
    // K7Q2 0002. The leading line break ties the match to the start of a row.
    QVERIFY(
        bookings.contains("\r\n10.03.2024;20,00;ERIKA MUSTERMANN;DE02100500000054540402;RF12K7Q20002;2;Referenz\r\n"));
    // The column before the last is the sponsor number; two semicolons in a row show that it stays
    // empty for the ambiguous booking.
    QVERIFY(bookings.endsWith(";;mehrdeutig\r\n"));

    // The payee is kept as normalised; the statements as they were read.
    {
        // The block ends the life of the file object before the next runs open the same event.
        event::EventFile file(event, event::EventFile::Access::ReadOnly);
        const event::EventContents contents = file.read();
        QCOMPARE(contents.setting(event::keys::PayeeName), u"Förderverein Grundschule Süd"_s);
        QCOMPARE(contents.setting(event::keys::PayeeIban), u"DE89370400440532013000"_s);
        QCOMPARE(contents.setting(event::keys::PayeeBic), u"COBADEFFXXX"_s);
        QCOMPARE(contents.setting(event::keys::PayeeAddress), u"Schulweg 1, 12345 Musterstadt"_s);
        QCOMPARE(contents.statements.size(), std::size_t(2));
        // The statements keep the order of the command line, and the first one equals its source
        // file byte for byte, so nothing was converted on the way into the event.
        QCOMPARE(contents.statements[0].bytes, readAll(data(u"payments/dkb.csv"_s)));
    }

    // Letters name the reference; reminders go to the six with something open.
    const QString letters = pdfText(dir.filePath(u"briefe.pdf"_s));
    QVERIFY(letters.contains(u"Verwendungszweck: RF39 K7Q2 0001"_s));
    QVERIFY(letters.contains(u"Bezahlen mit Code"_s));
    QVERIFY(letters.contains(u"Förderverein Grundschule Süd · Schulweg 1, 12345 Musterstadt"_s));
    QVERIFY(letters.contains(u"9. Mai 2026"_s));
    // Reminders have their own date.
    const QString reminders = pdfText(dir.filePath(u"erinnerungen.pdf"_s));
    // Sponsors 1, 3, 4, 5 and 7 have an open amount in the table above. Sponsor 2 has paid, and 6
    // and 8 owe nothing, which leaves five reminders.
    QCOMPARE(reminders.count(u"Zahlungserinnerung"_s), 5);
    // This absence means something because the count before it has shown that the text was
    // extracted.
    QVERIFY(!reminders.contains(u"RF12 K7Q2 0002"_s));
    QCOMPARE(reminders.count(u"3. Juli 2026"_s), 5);
    QVERIFY(!reminders.contains(u"9. Mai 2026"_s));

    // From the event alone the same tables; a statement downloaded again adds nothing.
    const QStringList fromEvent{u"--event"_s, event};
    // Neither sponsors, participants nor laps are passed here, so equal tables show that the event
    // holds what the amounts are worked out from.
    QCOMPARE(runBatch(fromEvent + QStringList{u"--payments-csv"_s, dir.filePath(u"b"_s)}).status, batch::ExitOk);
    QCOMPARE(readAll(dir.filePath(u"b/zahlungen.csv"_s)), payments);
    QCOMPARE(readAll(dir.filePath(u"b/buchungen.csv"_s)), bookings);
    // The event already holds this statement. Counted twice, sponsor 2 would show 40,00 paid and
    // -20,00 open instead of 20,00 and 0,00.
    QCOMPARE(runBatch(fromEvent
                      + QStringList{u"--bank-statement"_s, data(u"payments/dkb.csv"_s), u"--payments-csv"_s,
                                    dir.filePath(u"c"_s)})
                 .status,
             batch::ExitOk);
    QCOMPARE(readAll(dir.filePath(u"c/zahlungen.csv"_s)), payments);
    QCOMPARE(readAll(dir.filePath(u"c/buchungen.csv"_s)), bookings);
}

// The treasurer split the ambiguous 1000 € over Opa and Tante in the window; the batch tool
// follows the event's assignment.
void TestPaymentOptions::assignedByHand()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString event = dir.filePath(u"fest.sponsorenlauf"_s);
    // No table is written yet: this run just stores the inputs and the statement, so that the
    // assignment can be added before anything is evaluated.
    QCOMPARE(runBatch(QStringList{u"--new-event"_s, event, u"--event-code"_s, u"K7Q2"_s, u"--bank-statement"_s,
                                  data(u"payments/dkb.csv"_s)}
                      + runInputs())
                 .status,
             batch::ExitOk);
    // The same file is parsed here as by the tool, so the key computed from this booking is the
    // one under which the tool looks for the assignment.
    const std::vector<payments::Statement> read = payments::LoadStatementFile(data(u"payments/dkb.csv"_s));
    // A reference into the vector above, which therefore has to stay alive and unchanged while the
    // booking is used.
    const payments::Booking &gabi = read.front().bookings.back();
    // Guards the fixture: if the file no longer ended with this booking, the assignment below
    // would go to another one.
    QCOMPARE(gabi.name, u"Gabi Schön"_s);
    {
        event::EventFile file(event, event::EventFile::Access::ReadWrite);
        // Pairs of sponsor number and cents: 2500 + 97500 = 100000, the whole 1000,00 € of the
        // booking. The surrounding block closes the event before the tool opens it.
        file.setAssignment(payments::BookingKey(gabi), 0, {{4, 2500}, {5, 97500}});
    }
    const auto result = runBatch({u"--event"_s, event, u"--payments-csv"_s, dir.path()});
    QCOMPARE(result.status, batch::ExitOk);
    const QByteArray payments = readAll(dir.filePath(u"zahlungen.csv"_s));
    // Opa owed 25,00 and was given exactly 25,00, so nothing is open.
    QVERIFY(payments.contains("\r\n4;Opa;;RF55 K7Q2 0004;25,00;25,00;0,00;bezahlt\r\n"));
    // More than owed gives a negative open amount: 5,00 - 975,00 = -970,00. The literal is broken
    // before the b because that letter is a hexadecimal digit and would extend the escape.
    QVERIFY(payments.contains("\r\n5;Tante;;RF28 K7Q2 0005;5,00;975,00;-970,00;\xc3\xbc"
                              "berzahlt\r\n"));
    const QByteArray bookings = readAll(dir.filePath(u"buchungen.csv"_s));
    // One booking becomes two rows, one for each share, with the same day, name and purpose. The
    // purpose names sponsors 4 and 2 while the money goes to 4 and 5: the assignment by hand
    // outranks the references in the text.
    QVERIFY(bookings.endsWith(
        "11.03.2024;25,00;Gabi Sch\xc3\xb6n;;Lauf Paul rf55 k7q2 0004 und Lena RF12K7Q20002;4;von Hand\r\n"
        "11.03.2024;975,00;Gabi Sch\xc3\xb6n;;Lauf Paul rf55 k7q2 0004 und Lena RF12K7Q20002;5;von Hand\r\n"));
    // A copy of the event keeps statements and assignments.
    const QString copy = dir.filePath(u"kopie.sponsorenlauf"_s);
    // Given together, --event is the source and --new-event the file to create.
    QCOMPARE(runBatch({u"--event"_s, event, u"--new-event"_s, copy}).status, batch::ExitOk);
    // The tables of the original event already lie in the directory above, so those of the copy
    // need another place or they would replace them.
    QVERIFY(QDir(dir.path()).mkdir(u"kopie"_s));
    QCOMPARE(runBatch({u"--event"_s, copy, u"--payments-csv"_s, dir.filePath(u"kopie"_s)}).status, batch::ExitOk);
    QCOMPARE(readAll(dir.filePath(u"kopie/zahlungen.csv"_s)), payments);
    QCOMPARE(readAll(dir.filePath(u"kopie/buchungen.csv"_s)), bookings);
}

// Cash from a file counts like transfers, shows as "bar", stays in the new event and in a copy
// of it, and the cash lists leave out who has paid.
void TestPaymentOptions::cashPayments()
{
    // One run takes the cash file into a new event and writes both tables and the cash lists. The
    // tables are compared again at the end, after the data has passed through the event and a copy
    // of it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString event = dir.filePath(u"fest.sponsorenlauf"_s);
    QVERIFY(QDir(dir.path()).mkpath(u"a"_s) && QDir(dir.path()).mkpath(u"b"_s));
    const auto result =
        runBatch(QStringList{u"--new-event"_s, event, u"--event-code"_s, u"K7Q2"_s, u"--cash-payments"_s,
                             data(u"payments/kasse.csv"_s), u"--payments-csv"_s, dir.filePath(u"a"_s),
                             u"--cash-lists"_s, dir.filePath(u"kasse.pdf"_s), u"--title"_s, u"Lauf 2024"_s}
                 + runInputs());
    QCOMPARE(withoutWarnings(result.err), QString());
    QCOMPARE(result.status, batch::ExitOk);
    const QByteArray payments = readAll(dir.filePath(u"a/zahlungen.csv"_s));
    // A part payment: 9,00 - 4,00 leaves 5,00 open, and the status is "teilweise" rather than
    // "offen" or "bezahlt".
    QVERIFY(payments.contains(
        "\r\n1;B\xc3\xa4"
        "ckerei Korn;\"Hauptstr. 1\n12345 Musterstadt\";RF39 K7Q2 0001;9,00;4,00;5,00;teilweise\r\n"));
    QVERIFY(payments.contains("\r\n4;Opa;;RF55 K7Q2 0004;25,00;25,00;0,00;bezahlt\r\n"));
    const QByteArray bookings = readAll(dir.filePath(u"a/buchungen.csv"_s));
    // The whole file is compared, so the two cash payments are its only rows. Cash has no IBAN,
    // and the purpose is a fixed phrase followed by whoever took the money. The byte order mark is
    // a literal of its own because the B after it is a hexadecimal digit.
    QCOMPARE(bookings,
             "\xef\xbb\xbf"
             "Buchungstag;Betrag;Name;IBAN;Verwendungszweck;Sponsornummer;Zuordnung\r\n"
             "11.03.2024;25,00;Opa;;Barzahlung, angenommen von Klasse 5\xc3\xa4;4;bar\r\n"
             "12.03.2024;4,00;B\xc3\xa4"
             "ckerei Korn;;Barzahlung, angenommen von =Kasse;1;bar\r\n");

    // Opa has paid: he is on no list. The bakery's 4,00 € go to its first pledge (5,00 € for Anna),
    // so 1,00 € stays open there and all of its second (4,00 € for Clara).
    const QString lists = pdfText(dir.filePath(u"kasse.pdf"_s));
    // Prints the extracted text on failure. It also has to come before the check that Opa is
    // missing, which an empty text would pass.
    QVERIFY2(lists.contains(u"Kassenliste Klasse 5a"_s), qPrintable(lists));
    QVERIFY(!lists.contains(u"Opa"_s));
    QVERIFY(lists.contains(u"Kassenliste Klasse Lauftreff"_s));
    // The columns are padded with a varying number of blanks, hence " +" between them. The open
    // amounts in these two rows, 1,00 and 4,00, add up to the 5,00 that zahlungen.csv shows for
    // the bakery.
    QVERIFY(QRegularExpression(u"Berg, Anna \\(1\\) +1 +Bäckerei Korn +5,00 € +1,00 €"_s).match(lists).hasMatch());
    QVERIFY(QRegularExpression(u"Roth, Clara \\(3\\) +1 +Bäckerei Korn +4,00 € +4,00 €"_s).match(lists).hasMatch());

    {
        // The file object is a temporary that is gone at the end of this statement, while the
        // contents live on as a value. The event is therefore closed before the runs below open
        // it.
        const event::EventContents contents = event::EventFile(event, event::EventFile::Access::ReadOnly).read();
        QCOMPARE(contents.cashPayments.size(), std::size_t(2));
        // The event stores the bare name of the receiver; the phrase in front of it in
        // buchungen.csv is added when the table is written.
        QCOMPARE(contents.cashPayments[0].receivedBy, u"Klasse 5ä"_s);
    }
    // From the event alone, and from a copy of it, the same tables.
    const QString copy = dir.filePath(u"kopie.sponsorenlauf"_s);
    // The tables are then made from the copy, so a cash payment lost on either step, into the
    // event or into the copy, would show in the comparison.
    QCOMPARE(runBatch({u"--event"_s, event, u"--new-event"_s, copy}).status, batch::ExitOk);
    QCOMPARE(runBatch({u"--event"_s, copy, u"--payments-csv"_s, dir.filePath(u"b"_s)}).status, batch::ExitOk);
    QCOMPARE(readAll(dir.filePath(u"b/zahlungen.csv"_s)), payments);
    QCOMPARE(readAll(dir.filePath(u"b/buchungen.csv"_s)), bookings);
}

// Each row holds the arguments put before runInputs(), the exit status and a piece of the expected
// message. Bad single values and options that lack an event end with ExitUsage; what shows up
// later, in a combination of values or in the contents of a file, ends with ExitFailed.
void TestPaymentOptions::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Qt Test wants each value streamed into a row to have exactly the type of its column, which
    // is why the exit codes are converted to int.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // A relative name on purpose: refused() makes its temporary directory the current one, so an
    // event created in spite of the error would be found there.
    const QStringList event{u"--new-event"_s, u"neu.sponsorenlauf"_s};
    // The last digit is 1 instead of 0. The IBAN check then leaves the remainder 28 when divided
    // by 97, where a valid IBAN leaves 1.
    QTest::newRow("IBAN with a wrong check") << event + QStringList{u"--payee-iban"_s, u"DE89 3704 0044 0532 0130 01"_s}
                                             << int(batch::ExitUsage) << u"Ungültiger Wert für --payee-iban: "_s;
    // Twenty characters, while a German IBAN has 22.
    QTest::newRow("German IBAN too short") << event + QStringList{u"--payee-iban"_s, u"DE89 3704 0044 0532 0130"_s}
                                           << int(batch::ExitUsage) << u"Ungültiger Wert für --payee-iban: "_s;
    // A BIC has 8 or 11 characters, nothing between.
    QTest::newRow("BIC of 9 characters") << event + QStringList{u"--payee-bic"_s, u"COBADEFFX"_s}
                                         << int(batch::ExitUsage) << u"Ungültiger Wert für --payee-bic: "_s;
    // The length of 8 is right here, so it is the 4 among the first four characters that must be
    // noticed.
    QTest::newRow("BIC with a digit in the bank code")
        << event + QStringList{u"--payee-bic"_s, u"COB4DEFF"_s} << int(batch::ExitUsage)
        << u"Ungültiger Wert für --payee-bic: "_s;
    // One more than the 70 characters a name may have in SEPA payments.
    QTest::newRow("payee name of 71 characters") << event + QStringList{u"--payee-name"_s, QString(71, u'ä')}
                                                 << int(batch::ExitUsage) << u"Ungültiger Wert für --payee-name: "_s;
    QTest::newRow("payments without an event") << QStringList{u"--payments"_s, u"z.xlsx"_s} << int(batch::ExitUsage)
                                               << u"Die Option --payments braucht eine Veranstaltung"_s;
    QTest::newRow("statement without an event")
        << QStringList{u"--bank-statement"_s, data(u"payments/dkb.csv"_s)} << int(batch::ExitUsage)
        << u"Die Option --bank-statement braucht eine Veranstaltung"_s;
    QTest::newRow("reminders without an event") << QStringList{u"--reminders"_s, u"e.pdf"_s} << int(batch::ExitUsage)
                                                << u"Die Option --reminders braucht eine Veranstaltung"_s;
    // Both values are valid by themselves and pass the check of the command line. That they do not
    // make a complete payee is found later, hence ExitFailed and not ExitUsage.
    QTest::newRow("name without an IBAN")
        << event + QStringList{u"--payee-name"_s, u"Förderverein"_s, u"--payee-bic"_s, u"COBADEFF"_s}
        << int(batch::ExitFailed) << u"Für den Zahlungscode fehlt die IBAN des Empfängers (--payee-iban)."_s;
    QTest::newRow("IBAN without a name") << event + QStringList{u"--payee-iban"_s, u"DE89370400440532013000"_s}
                                         << int(batch::ExitFailed)
                                         << u"Für den Zahlungscode fehlt der Empfänger (--payee-name)."_s;
    QTest::newRow("cash without an event")
        << QStringList{u"--cash-payments"_s, data(u"payments/kasse.csv"_s)} << int(batch::ExitUsage)
        << u"Die Option --cash-payments braucht eine Veranstaltung"_s;
    QTest::newRow("cash lists without an event") << QStringList{u"--cash-lists"_s, u"k.pdf"_s} << int(batch::ExitUsage)
                                                 << u"Die Option --cash-lists braucht eine Veranstaltung"_s;
    // The message goes on to name the file and the row, so the treasurer can find the entry. The
    // line break at its end makes sure that nothing follows the row number.
    QTest::newRow("cash for a number that is no sponsor's")
        << event + QStringList{u"--cash-payments"_s, data(u"payments/kasse-fremd.csv"_s)} << int(batch::ExitFailed)
        << u"Einen Sponsor mit der Nummer 99 gibt es in der Veranstaltung nicht.\n  in "_s
            + data(u"payments/kasse-fremd.csv"_s) + u", Zeile 3\n"_s;
    QTest::newRow("cash with a malformed date")
        << event + QStringList{u"--cash-payments"_s, data(u"payments/kasse-datum.csv"_s)} << int(batch::ExitFailed)
        << u"''2024-03-12'' in Spalte \"Datum\" ist kein gültiges Datum (TT.MM.JJJJ).\n  in "_s
            + data(u"payments/kasse-datum.csv"_s) + u", Zeile 3\n"_s;
    // The file exists and can be read, so the refusal has to come from its contents.
    QTest::newRow("a lap file as statement")
        << event + QStringList{u"--bank-statement"_s, data(u"sponsoring/laps.txt"_s)} << int(batch::ExitFailed)
        << u"ist weder ein Kontoauszug (CAMT) noch eine Umsatzliste (CSV)."_s;
    QTest::newRow("an account in Swiss francs")
        << event + QStringList{u"--bank-statement"_s, data(u"payments/camt053_chf.xml"_s)} << int(batch::ExitFailed)
        << u"Der Kontoauszug \"%1\" gehört zu einem Konto in CHF; das Programm liest nur Euro-Konten.\n"_s.arg(
               data(u"payments/camt053_chf.xml"_s));
    // This device reports no size and delivers bytes without end, so the limit has to be enforced
    // while reading; a look at the file size beforehand would let it through.
    QTest::newRow("a file without end, refused before it is read whole")
        << event + QStringList{u"--bank-statement"_s, u"/dev/zero"_s} << int(batch::ExitFailed)
        << u"Die Datei \"/dev/zero\" ist größer als 64 MB; so groß ist kein Kontoauszug.\n"_s;
}

// Runs the tool from inside an empty temporary directory, so whatever a refused run leaves behind
// under a relative name shows up in the final snapshot.
void TestPaymentOptions::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const auto result = runBatch(arguments + runInputs());
    // Restored before the first check: a failing check leaves the function at once, and the tests
    // after it would then run in a directory that has been deleted.
    QDir::setCurrent(previous);
    // A search and not a comparison, because many rows give just the beginning or a part of the
    // message.
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QCOMPARE(result.status, status);
    QCOMPARE(snapshot(dir.path()), QStringList());
}

// Each row is a payee as stored, further arguments and the expected message. The path of the event
// is not known until the test runs, so "%E" stands for it and storedPayee() fills it in.
void TestPaymentOptions::storedPayee_data()
{
    QTest::addColumn<QStringList>("stored"); // name, IBAN, BIC as the event holds them
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message"); // empty: the letters are written
    const QString iban = u"DE89370400440532013000"_s;
    // Only the check digits differ, 88 for 89, which turns the remainder of the division by 97
    // from 1 into 0.
    const QString wrongIban = u"DE88370400440532013000"_s;
    QTest::newRow("complete") << QStringList{u"Verein"_s, iban, u"COBADEFF"_s} << QStringList() << QString();
    // Without an IBAN the stored payee is left out altogether. That is why its BIC of 9
    // characters, which the command line would refuse, causes no message here.
    QTest::newRow("held in part is none")
        << QStringList{u"Verein"_s, QString(), u"COBADEFFX"_s} << QStringList() << QString();
    // A payee value on the command line asks for a payment code, so the gap that is passed over in
    // the row before is now an error.
    QTest::newRow("held in part, the BIC given")
        << QStringList{u"Verein"_s, QString(), QString()} << QStringList{u"--payee-bic"_s, u"COBADEFF"_s}
        << u"Für den Zahlungscode fehlt die IBAN des Empfängers (--payee-iban)."_s;
    QTest::newRow("stored IBAN not valid")
        << QStringList{u"Verein"_s, wrongIban, QString()} << QStringList()
        << u"Die Veranstaltung \"%E\" enthält einen ungültigen Empfänger: \"DE88370400440532013000\" ist keine "
           "gültige IBAN: Die Prüfziffern stimmen nicht."_s;
    // The given IBAN takes the place of the stored one before the payee is checked, so the wrong
    // one no longer matters; the name still comes from the event.
    QTest::newRow("stored IBAN replaced")
        << QStringList{u"Verein"_s, wrongIban, QString()} << QStringList{u"--payee-iban"_s, iban} << QString();
}

// The payee an event holds, alone or with single values of the command line in its place.
void TestPaymentOptions::storedPayee()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"fest.sponsorenlauf"_s);
    QCOMPARE(runBatch(QStringList{u"--new-event"_s, path} + runInputs()).status, batch::ExitOk);
    {
        // Declared before the file and so destroyed after it: the event is closed first and the
        // lock released second, both before the tool is started on the event.
        event::EventLock lock(path);
        event::EventFile file(path, event::EventFile::Access::ReadWrite);
        file.setSetting(event::keys::PayeeName, stored[0]);
        file.setSetting(event::keys::PayeeIban, stored[1]);
        file.setSetting(event::keys::PayeeBic, stored[2]);
    }
    const QString letters = dir.filePath(u"briefe.pdf"_s);
    const auto result = runBatch(QStringList{u"--event"_s, path, u"--letters"_s, letters} + arguments);
    if (message.isEmpty()) {
        QCOMPARE(withoutWarnings(result.err), QString());
        QCOMPARE(result.status, batch::ExitOk);
        QVERIFY(QFile::exists(letters));
    } else {
        message.replace(u"%E"_s, path);
        // One whole line has to equal the message, so warnings on other lines do no harm but an
        // addition to this line would fail.
        QVERIFY2(result.err.split(u'\n').contains(message), qPrintable(result.err));
        QCOMPARE(result.status, batch::ExitFailed);
        QVERIFY(!QFile::exists(letters));
    }
}

// Issuing records every receipt in the event: a second run finds nothing due and writes no PDF;
// the register lists what was issued.
void TestPaymentOptions::receiptsIssuedOnce()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto path = [&dir](const QString &name) { return dir.filePath(name); };
    // Returns the path it was given, so a fixture can be written and named in one expression.
    // QFile buffers, and flush() brings a write error to light here instead of leaving a short
    // file for the tool.
    const auto writeFile = [](const QString &file, const QByteArray &bytes) {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush())
            qFatal("cannot write fixture %s", qPrintable(file));
        return file;
    };
    const QString sponsors =
        writeFile(path(u"sponsoren-anschrift.csv"_s),
                  "Nr;Sponsor;Festbetrag;Anschrift\n1;Hans M\xC3\xBCller;46,00;\"Hauptstr. 1\n12345 Stadt\"\n");
    // The doubled backslash puts a backslash and an n into the file, which keeps the three lines
    // of the issuer in one value; a plain \n ends an entry.
    const QString settings =
        writeFile(path(u"verein.ini"_s),
                  "Aussteller = F\xC3\xB6rderverein e.V.\\nSchulweg 1\\n12345 Stadt\nFinanzamt = Stadt\n"
                  "Steuernummer = 12/345/67890\nFreistellungsbescheid = 14.03.2021\n"
                  "Veranlagungszeitraum = 2019\nZwecke = der Erziehung\n"
                  "MitgliedsbeitraegeAbziehbar = nein\nOrt = Stadt\nUnterzeichner = Erika Muster\n");
    const QString event = path(u"fest.sponsorenlauf"_s);
    auto result = runBatch({u"--new-event"_s, event, u"--event-code"_s, u"K7Q2"_s, u"--sponsors"_s, sponsors,
                            u"--bank-statement"_s, data(u"payments/sparkasse.csv"_s), u"--receipt-settings"_s, settings,
                            data(u"event/station1.txt"_s)});
    QCOMPARE(testsupport::withoutWarnings(result.err), QString());
    QCOMPARE(result.status, 0);

    const QString first = path(u"bestaetigungen.pdf"_s);
    const QString csv = path(u"zuwendungen.csv"_s);
    // The notice is five years and a day old on the day asked for.
    result = runBatch({u"--event"_s, event, u"--issue-receipts"_s, first, u"--receipt-date"_s, u"2026-03-15"_s});
    QCOMPARE(result.err,
             u"Der Freistellungsbescheid vom 14.03.2021 ist am 15.03.2026 älter als fünf Jahre; dafür darf "
             "keine Zuwendungsbestätigung mehr ausgestellt werden.\n"_s);
    QCOMPARE(result.status, 1);
    QVERIFY(!QFile::exists(first));

    // The register is requested in the same run and must already contain the receipt that this run
    // issues.
    result = runBatch({u"--event"_s, event, u"--issue-receipts"_s, first, u"--receipt-date"_s, u"2024-04-02"_s,
                       u"--receipt-register"_s, csv});
    QCOMPARE(testsupport::withoutWarnings(result.err), QString());
    QCOMPARE(result.status, 0);
    QVERIFY(readAll(first).startsWith("%PDF"));
    // The number is the year and a counter. That it is 0001 shows that the refused run before used
    // up no number. The last two columns, for a cancellation and its reason, are empty.
    QCOMPARE(readAll(csv),
             "\xEF\xBB\xBFNr;Datum;Sponsornummer;Sponsor;Betrag;Zeitraum;Art;Storniert;Grund\r\n"
             "2024-0001;02.04.2024;1;Hans M\xC3\xBCller;46,00;08.03.2024;Einzelbest\xC3\xA4tigung;;\r\n"_ba);
    {
        event::EventFile file(event, event::EventFile::Access::ReadOnly);
        const event::EventContents contents = file.read(false);
        // The event keeps the PDF itself beside the data, and the single entry in covers is the
        // one payment the receipt stands for.
        QCOMPARE(contents.receipts.size(), std::size_t(1));
        QVERIFY(contents.receipts.front().pdf.startsWith("%PDF"));
        QCOMPARE(contents.receipts.front().covers.size(), std::size_t(1));
    }

    const QString second = path(u"nochmal.pdf"_s);
    // A later date does not make a confirmed payment due again. Finding nothing to do is no
    // failure, so the status is 0 although a message appears.
    result = runBatch({u"--event"_s, event, u"--issue-receipts"_s, second, u"--receipt-date"_s, u"2024-04-03"_s});
    QCOMPARE(result.err,
             u"Keine neuen Zuwendungsbestätigungen: alle eingegangenen Zahlungen sind bereits bestätigt.\n"_s);
    QCOMPARE(result.status, 0);
    QVERIFY(!QFile::exists(second));

    // Refused while a window has the event open; nothing is issued then.
    {
        // Held by the test in place of a window, up to the end of the block. Status 1 is also what
        // an outdated notice gives, so the message has to tell which refusal it was.
        event::EventLock lock(event);
        result = runBatch({u"--event"_s, event, u"--issue-receipts"_s, second});
        QCOMPARE(result.status, 1);
        QVERIFY2(result.err.contains(u"bereits in einem anderen Fenster geöffnet"_s), qPrintable(result.err));
        QVERIFY(!QFile::exists(second));
    }
}

// The disk holding the event fills while the receipts are recorded: the event stays as it was and
// no PDF is put in place, so nothing counts as issued that the register does not hold.
void TestPaymentOptions::receiptsAllOrNoneOnFullDisk()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto writeFile = [](const QString &file, const QByteArray &bytes) {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush())
            qFatal("cannot write fixture %s", qPrintable(file));
        return file;
    };
    const QString sponsors =
        writeFile(dir.filePath(u"sponsoren.csv"_s),
                  "Nr;Sponsor;Festbetrag;Anschrift\n1;Hans M\xC3\xBCller;46,00;\"Hauptstr. 1\n12345 "
                  "Stadt\"\n");
    const QString settings =
        writeFile(dir.filePath(u"verein.ini"_s),
                  "Aussteller = F\xC3\xB6rderverein e.V.\\nSchulweg 1\\n12345 Stadt\nFinanzamt = Stadt\n"
                  "Steuernummer = 12/345/67890\nFreistellungsbescheid = 14.03.2021\n"
                  "Veranlagungszeitraum = 2019\nZwecke = der Erziehung\n"
                  "MitgliedsbeitraegeAbziehbar = nein\nOrt = Stadt\nUnterzeichner = Erika Muster\n");
    const QString made = dir.filePath(u"fest.sponsorenlauf"_s);
    // The event is made where there is enough room; only the issuing of the receipt is to run out
    // of space.
    QCOMPARE(runBatch({u"--new-event"_s, made, u"--event-code"_s, u"K7Q2"_s, u"--sponsors"_s, sponsors,
                       u"--bank-statement"_s, data(u"payments/sparkasse.csv"_s), u"--receipt-settings"_s, settings,
                       data(u"event/station1.txt"_s)})
                 .status,
             batch::ExitOk);
    const QString folder = dir.filePath(u"klein"_s);
    QVERIFY(QDir(dir.path()).mkdir(u"klein"_s));
    const QString event = folder + u"/fest.sponsorenlauf"_s;
    // Outside the small file system, so a lack of space cannot come from writing the PDF there.
    const QString pdf = dir.filePath(u"neu.pdf"_s);
    const QByteArray bytes = readAll(made);
    // The lambda describes the outcome as text, one line for each observation, and the comparison
    // happens after inChild() has returned. Reasons why the surroundings do not allow the test
    // start with "skip: ".
    const QString result = testsupport::inChild([&]() -> QString {
        // Room for the event as it is, not for the receipt's copy besides.
        if (const std::optional<QString> error =
                testsupport::mountSmallFileSystem(folder, int(bytes.size()) + 16 * 1024))
            return u"skip: "_s + *error;
        // Copied after mounting, because a mount hides whatever the directory held before.
        QFile copy(event);
        if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() || !copy.flush())
            return u"skip: the event does not fit"_s;
        copy.close();
        const QStringList before = testsupport::snapshot(folder);
        const auto run =
            runBatch({u"--event"_s, event, u"--issue-receipts"_s, pdf, u"--receipt-date"_s, u"2024-04-02"_s});
        QStringList out{QString::number(run.status)};
        // An error other than the full disk is passed on in full, so the failed comparison shows
        // it.
        out << (run.err.contains(platform::systemErrorText(ENOSPC)) ? u"disk full"_s : run.err);
        out << (readAll(event) == bytes ? u"event unchanged"_s : u"event changed"_s);
        // Compares the names in the folder with those before the run, which reveals a journal or
        // temporary file left beside the event.
        out << (testsupport::snapshot(folder) == before ? u"nothing beside"_s
                                                        : testsupport::snapshot(folder).join(u','));
        out << (QFile::exists(pdf) ? u"pdf written"_s : u"no pdf"_s);
        return out.join(u'\n');
    });
    // The prefix "skip: " has six characters; the rest is the reason shown in the report.
    if (result.startsWith(u"skip: "_s))
        QSKIP(qPrintable(result.mid(6)));
    // The lines follow the order in which the lambda added them: exit status, error, event, folder
    // and PDF.
    QCOMPARE(result, u"1\ndisk full\nevent unchanged\nnothing beside\nno pdf"_s);
}

QTEST_MAIN(TestPaymentOptions)
#include "test_paymentoptions.moc"
