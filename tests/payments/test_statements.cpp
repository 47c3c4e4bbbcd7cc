#include "payments/bankcsv.h"
#include "payments/bookings.h"
#include "payments/camt.h"
#include "payments/statementfile.h"
#include "platform/codepage.h"
#include "platform/errors.h"

#include <QFile>
#include <QStringList>
#include <QTest>

using namespace Qt::StringLiterals;
using payments::Booking;
using payments::Statement;

namespace {

QString dataPath(const QString &name)
{
    return QStringLiteral(PAYMENTS_DATA "/") + name;
}

QByteArray fixture(const QString &name)
{
    QFile file(dataPath(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture %s missing", qPrintable(name));
    return file.readAll();
}

// A booking as one line: date|cents|name|IBAN|text|bank reference|detail.
QString line(const Booking &b)
{
    return QStringList{b.date.toString(Qt::ISODate), QString::number(b.amount), b.name, b.iban, b.text,
                       b.servicerReference,          QString::number(b.detail)}
        .join(u'|');
}

QStringList lines(const Statement &statement)
{
    QStringList out;
    for (const Booking &b : statement.bookings)
        out.append(line(b));
    return out;
}

QStringList lines(const std::vector<payments::EventBooking> &bookings)
{
    QStringList out;
    for (const payments::EventBooking &b : bookings)
        out.append(line(b.booking) + u"#"_s + QString::number(b.occurrence));
    return out;
}

// The message and position of the error reading bytes throws; empty when it reads.
QString errorOf(const QByteArray &bytes, const QString &path = u"auszug"_s)
{
    try {
        payments::ReadStatementFile(bytes, path);
    } catch (const platform::AppError &e) {
        QString text = e.message();
        if (e.position())
            text += u" @"_s + e.position()->path + u':' + QString::number(e.position()->line);
        return text;
    }
    return QString();
}

Booking booking(const QString &date, qint64 cents, const QString &name, const QString &text,
                const QString &reference = QString(), int detail = 0)
{
    return {QDate::fromString(date, Qt::ISODate), cents, name, QString(), text, reference, detail};
}

const QString kNotAStatement = u"Die Datei \"auszug\" ist weder ein Kontoauszug (CAMT) noch eine Umsatzliste (CSV)."_s;

// A bank export with the given rows under a minimal header.
QByteArray csv(const QString &rows)
{
    return (u"Buchungstag;Betrag;Verwendungszweck;Name Zahlungsbeteiligter;Waehrung\n"_s + rows).toUtf8();
}

} // namespace

class TestStatements : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every fixture read whole: which entries give bookings, and each field of them.
    void fixtures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("expected"); // the statements' bookings, "--" between statements
        QTest::newRow("camt.053.001.02")
            << u"camt053_v02.xml"_s
            << QStringList{
                   u"2024-03-05|4600|Müller, Hans|DE02120300000000202051|Sponsorenlauf RF39 K7Q2 0001 Spende|2024030500001|0"_s,
                   u"2024-03-05|2000|Erika Mustermann|DE02100500000054540402|Spende Lauf fuer Lena RF12 K7Q2 0002 danke|2024030500002|0"_s,
                   u"2024-03-05|3050|Bäckerei Schmidt GmbH|DE12500105170648489890|RF82K7Q20003|2024030500002|1"_s,
                   u"2024-03-05|4500|Familie Meier||Fuer Sponsorenlauf|2024030500002|2"_s,
                   u"2024-03-04|1000|||Bareinzahlung RF28 K7Q2 0005||0"_s};
        QTest::newRow("camt.053.001.08")
            << u"camt053_v08.xml"_s
            << QStringList{
                   u"2024-03-06|120000|Autohaus Weiß KG|DE75512108001245126199|Spende Sponsorenlauf RF96K7Q20042 RF33K7Q20012|A-77|0"_s,
                   u"2024-03-06|3456|Jörg Weiß||rf92-k7q2-0017|A-77|1"_s,
                   u"2024-03-05|1500|Anna Schulz||Sponsorenlauf Anna||0"_s};
        QTest::newRow("camt.052")
            << u"camt052.xml"_s
            << QStringList{
                   u"2024-03-05|4600|Müller, Hans|DE02120300000000202051|Sponsorenlauf RF39 K7Q2 0001 Spende|2024030500001|0"_s};
        QTest::newRow("camt.054") << u"camt054.xml"_s
                                  << QStringList{u"2024-03-07|2500|Gabi Schön||RF55K7Q20004|N-1|0"_s};
        QTest::newRow("zip: members in archive order, .XML too, the text file left out")
            << u"auszuege.zip"_s
            << QStringList{
                   u"2024-03-06|120000|Autohaus Weiß KG|DE75512108001245126199|Spende Sponsorenlauf RF96K7Q20042 RF33K7Q20012|A-77|0"_s,
                   u"2024-03-06|3456|Jörg Weiß||rf92-k7q2-0017|A-77|1"_s,
                   u"2024-03-05|1500|Anna Schulz||Sponsorenlauf Anna||0"_s, u"--"_s,
                   u"2024-03-07|2500|Gabi Schön||RF55K7Q20004|N-1|0"_s};
        QTest::newRow("sparkasse: Windows-1252, quoted, line break in a field")
            << u"sparkasse.csv"_s
            << QStringList{
                   u"2024-03-08|4600|Hans Müller|DE02120300000000202051|Sponsorenlauf RF39 K7Q2 0001||0"_s,
                   u"2024-03-09|123456|Förderkreis \"Sport\" e.V.|DE75512108001245126199|Spende für den Lauf; Danke!\nZweite Zeile||0"_s};
        QTest::newRow("dkb: byte-order mark, preamble, two-digit years")
            << u"dkb.csv"_s
            << QStringList{u"2024-03-10|2000|ERIKA MUSTERMANN|DE02100500000054540402|RF12K7Q20002||0"_s,
                           u"2024-03-11|100000|Gabi Schön||Lauf Paul rf55 k7q2 0004 und Lena RF12K7Q20002||0"_s};
        QTest::newRow("ing: long preamble, currency after the amount decides")
            << u"ing.csv"_s
            << QStringList{u"2024-03-12|3050|Bäckerei Schmidt GmbH||Sponsorenlauf RF82 K7Q2 0003||0"_s,
                           u"2024-03-10|4500|Familie Meier||Fuer Sponsorenlauf||0"_s};
        QTest::newRow("camt.053.001.01: booked euros win, reversal and return negative, other debits left out")
            << u"camt053_v01.xml"_s
            << QStringList{u"2024-03-08|3000|Jörg Weiß|DE75512108001245126199|RF92 K7Q2 0017|V1-1|0"_s,
                           u"2024-03-08|885|Jane Doe||RF28 K7Q2 0005|V1-2|0"_s,
                           u"2024-03-08|-3000|Jörg Weiß||RF92 K7Q2 0017|V1-3|0"_s,
                           u"2024-03-08|-1200|Anna Schulz|DE02100500000054540402|Sponsorenlauf Anna|V1-4|0"_s};
        QTest::newRow("postbank: header below the account, name with blanks around the slash, d.m.yyyy")
            << u"postbank.csv"_s
            << QStringList{u"2024-03-02|4600|Hans Müller|DE02120300000000202051|Sponsorenlauf RF39 K7Q2 0001||0"_s,
                           u"2024-03-06|-4600|Hans Müller|DE02120300000000202051|Sponsorenlauf RF39 K7Q2 0001||0"_s,
                           u"2024-03-12|2000|Erika Mustermann|DE02100500000054540402|RF12 K7Q2 0002||0"_s};
        QTest::newRow("deutsche bank: Soll and Haben, a positive Soll is money out, the closing balance passed over")
            << u"deutschebank.csv"_s
            << QStringList{
                   u"2024-03-09|123456|Förderkreis Sport e.V.|DE75512108001245126199|Spende RF82 K7Q2 0003||0"_s,
                   u"2024-03-10|-3456|Förderkreis Sport e.V.|DE75512108001245126199|Retoure Spende RF82 K7Q2 0003||0"_s};
        QTest::newRow("commerzbank: name and purpose in the booking text")
            << u"commerzbank.csv"_s
            << QStringList{u"2024-03-07|2500|||Gabi Schön Lauf Paul RF55 K7Q2 0004 End-to-End-Ref.: NOTPROVIDED||0"_s,
                           u"2024-03-08|120000|||Autohaus Weiß KG Spende Sponsorenlauf||0"_s};
        QTest::newRow("targobank: no header, debit and credit columns")
            << u"targobank.csv"_s
            << QStringList{u"2024-03-05|2000|||Gutschrift Erika Mustermann RF12 K7Q2 0002||0"_s,
                           u"2024-03-07|-2000|||Storno Gutschrift Erika Mustermann RF12 K7Q2 0002||0"_s};
        QTest::newRow("paypal: completed gross amounts, no holds, Betreff then Hinweis")
            << u"paypal.csv"_s
            << QStringList{u"2024-03-01|2000|Erika Mustermann||Sponsorenlauf RF12 K7Q2 0002||0"_s,
                           u"2024-03-04|102500|Gabi Schön||Für Paul RF55 K7Q2 0004||0"_s};
        QTest::newRow("sparkasse csv-mt940: purposes kept as written, tags and all")
            << u"sparkasse-mt940.csv"_s
            << QStringList{
                   u"2024-03-08|4600|Hans Müller|DE02120300000000202051|EREF+NOTPROVIDED SVWZ+Sponsorenlauf RF39 K7Q2 0001||0"_s,
                   u"2024-03-09|123456|Förderkreis \"Sport\" e.V.|DE75512108001245126199|SVWZ+Spende für den Lauf; Danke! Zweite Zeile||0"_s,
                   u"2024-03-10|2000|Erika Mustermann|DE02100500000054540402|EREF+X-17 SVWZ+RF12 K7Q2 0002||0"_s};
        QTest::newRow("mt940: C, RC negative, RD in, D left out; wrapped :86:; entry date over New Year")
            << u"umsaetze.sta"_s
            << QStringList{
                   u"2024-03-05|4600|MUELLER, HANS|DE02120300000000202051|EREF+NOTPROVIDEDSVWZ+Sponsorenlauf RF39 K7Q2 0001 Spende||0"_s,
                   u"2024-03-06|-4600|MUELLER, HANS|DE02120300000000202051|SVWZ+Sponsorenlauf RF39 K7Q2 0001 Spende||0"_s,
                   u"2024-03-06|750|Versicherung AG||SVWZ+Beitrag zurueck||0"_s,
                   u"2023-12-29|2500|||Gabi Schoen RF55K7Q20004||0"_s};
    }
    void fixtures()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, expected);
        const std::vector<Statement> statements = payments::LoadStatementFile(dataPath(file));
        QStringList got;
        for (const Statement &s : statements) {
            if (!got.isEmpty())
                got.append(u"--"_s);
            got += lines(s);
        }
        QCOMPARE(got, expected);
    }

    void sources()
    {
        const QString zip = dataPath(u"auszuege.zip"_s);
        const std::vector<Statement> statements = payments::LoadStatementFile(zip);
        QCOMPARE(statements.size(), std::size_t(2));
        QCOMPARE(statements[0].source, zip + u" (2024-03-06/camt053_v08.XML)"_s);
        QCOMPARE(statements[1].source, zip + u" (camt054.xml)"_s);
        QCOMPARE(payments::LoadStatementFile(dataPath(u"ing.csv"_s)).front().source, dataPath(u"ing.csv"_s));
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << QByteArray() << kNotAStatement;
        QTest::newRow("plain text") << QByteArray("Hallo\nWelt\n") << kNotAStatement;
        QTest::newRow("a list without a text column")
            << QByteArray("Datum;Betrag;Text\n01.03.2024;5,00;x\n")
            << u"Die Umsatzliste \"auszug\" hat keine Spalte für den Verwendungszweck oder den Namen (z. B. "
               "\"Verwendungszweck\" oder \"Name\")."_s;
        QTest::newRow("a list without an amount column")
            << QByteArray("Vorspann\nBuchungstag;Verwendungszweck;Name\n01.03.2024;x;y\n")
            << u"Die Umsatzliste \"auszug\" hat keine Spalte für den Betrag (z. B. \"Betrag\", \"Umsatz\" oder "
               "\"Soll\"/\"Haben\")."_s;
        QTest::newRow("Soll without Haben is no amount column")
            << QByteArray("Buchungstag;Soll;Verwendungszweck\n01.03.2024;5,00;x\n")
            << u"Die Umsatzliste \"auszug\" hat keine Spalte für den Betrag (z. B. \"Betrag\", \"Umsatz\" oder "
               "\"Soll\"/\"Haben\")."_s;
        QTest::newRow("a list without a date column")
            << QByteArray("Wertstellung;Betrag;Verwendungszweck\n01.03.2024;5,00;x\n")
            << u"Die Umsatzliste \"auszug\" hat keine Spalte für das Buchungsdatum (z. B. \"Buchungstag\", "
               "\"Buchungsdatum\" oder \"Datum\")."_s;
        QTest::newRow("a headerless row that is no booking")
            << QByteArray("05.03.2024;Gutschrift;;20,00;EUR\nSumme;;;20,00;EUR\n")
            << u"Die Zeile ist keine Buchung (Datum; Text; Soll; Haben; …). @auszug:2"_s;
        QTest::newRow("utf-16 without byte-order mark, named")
            << QByteArray("B\0u\0c\0h\0u\0n\0g\0s\0t\0a\0g\0;\0B\0e\0t\0r\0a\0g\0\n\0", 38)
            << u"Die Datei ist UTF-16 ohne Byte-Reihenfolge-Markierung; bitte als UTF-8 oder mit Markierung speichern. "
               "@auszug:1"_s;
        QTest::newRow("mt940 line that cannot be read")
            << QByteArray(":20:X\n:25:1/2\n:60F:C240304EUR1,00\n:61:240305C4x,00NTRF\n")
            << u"Die Umsatzzeile \":61:240305C4x,00NTRF\" ist ungültig. @auszug:4"_s;
        QTest::newRow("mt940 with an entry date that does not exist")
            << QByteArray(":20:X\n:25:1/2\n:61:2403051332C4,00NTRF\n")
            << u"Die Umsatzzeile \":61:2403051332C4,00NTRF\" ist ungültig. @auszug:3"_s;
        QTest::newRow("a plain file above 64 MiB")
            << QByteArray(payments::MaxStatementBytes + 1, ' ')
            << u"Die Datei \"auszug\" ist größer als 64 MB; so groß ist kein Kontoauszug."_s;
        QTest::newRow("something that starts like a ZIP archive")
            << QByteArray("PK\x03\x04 dies ist kein Archiv")
            << u"Das Archiv \"auszug\" kann nicht gelesen werden: Die Datei ist kein ZIP-Archiv."_s;
        QTest::newRow("a payment order, not a statement")
            << QByteArray("<?xml version=\"1.0\"?><Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.001.001.03\">"
                          "<CstmrCdtTrfInitn/></Document>")
            << kNotAStatement;
        QTest::newRow("another root") << QByteArray("<html><BkToCstmrStmt/></html>") << kNotAStatement;
        QTest::newRow("no xml at all after <") << QByteArray("<<<>>>") << kNotAStatement;
        QTest::newRow("damaged statement")
            << QByteArray("<Document><BkToCstmrStmt><Stmt><Ntry><Amt Ccy=\"EUR\">1.00</Amt>\n<CdtDbtInd>CRDT</")
            << u"Der Kontoauszug ist beschädigt: Die Datei endet mitten im XML; sie ist wohl nicht vollständig "
               "heruntergeladen. @auszug:2"_s;
        QTest::newRow("mismatched tags")
            << QByteArray("<Document><BkToCstmrStmt>\n<Stmt></Ntry></Stmt></BkToCstmrStmt></Document>")
            << u"Der Kontoauszug ist beschädigt: Das XML ist nicht wohlgeformt (etwa ein Element ohne sein Ende, ein "
               "ungültiges Zeichen oder eine falsche Zeichenkodierung). @auszug:2"_s;
        const QByteArray entry = "<Document><BkToCstmrAcctRpt><Rpt>\n<Ntry><Amt Ccy=\"EUR\">%AMT%</Amt>"
                                 "<CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>%DATE%%DETAILS%</Ntry>"
                                 "</Rpt></BkToCstmrAcctRpt></Document>";
        auto make = [&entry](const char *amount, const char *date, const char *details = "") {
            QByteArray b = entry;
            return b.replace("%AMT%", amount).replace("%DATE%", date).replace("%DETAILS%", details);
        };
        const char *day = "<BookgDt><Dt>2024-03-01</Dt></BookgDt>";
        QTest::newRow("amount with a comma") << make("1,50", day) << u"Der Betrag \"1,50\" ist ungültig. @auszug:2"_s;
        QTest::newRow("amount with a third decimal")
            << make("1.505", day) << u"Der Betrag \"1.505\" ist ungültig. @auszug:2"_s;
        QTest::newRow("negative amount") << make("-1.00", day) << u"Der Betrag \"-1.00\" ist ungültig. @auszug:2"_s;
        QTest::newRow("amount beyond a billion")
            << make("1000000000.00", day) << u"Der Betrag \"1000000000.00\" ist ungültig. @auszug:2"_s;
        QTest::newRow("no such day") << make("1.00", "<BookgDt><Dt>2024-02-30</Dt></BookgDt>")
                                     << u"Das Buchungsdatum \"2024-02-30\" ist ungültig. @auszug:2"_s;
        QTest::newRow("no date at all") << make("1.00", "") << u"Eine Gutschrift hat kein Buchungsdatum. @auszug:2"_s;
        QTest::newRow("batch detail without amount")
            << make("3.00", day,
                    "<NtryDtls><TxDtls><Amt Ccy=\"EUR\">1.00</Amt></TxDtls><TxDtls><RmtInf/></TxDtls></NtryDtls>")
            << u"Eine Einzelbuchung einer Sammelbuchung hat keinen Betrag. @auszug:2"_s;
    }
    void refused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        const QString got = errorOf(bytes);
        QVERIFY2(got.startsWith(error), qPrintable(got));
    }

    // Entries that give nothing, and how the amount and date of the others are taken.
    void camtEntries_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("status as code") << QByteArray(
            "<Amt Ccy='EUR'>2</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts><Cd>BOOK</Cd></Sts>"
            "<BookgDt><Dt>2024-03-01</Dt></BookgDt>")
                                        << QStringList{u"2024-03-01|200|||||0"_s};
        QTest::newRow("status with blanks around")
            << QByteArray("<Amt Ccy='EUR'>2.5</Amt><CdtDbtInd> CRDT </CdtDbtInd><Sts>\n BOOK\n</Sts>"
                          "<BookgDt><Dt>2024-03-01</Dt></BookgDt>")
            << QStringList{u"2024-03-01|250|||||0"_s};
        QTest::newRow("information status") << QByteArray("<Amt Ccy='EUR'>2</Amt><CdtDbtInd>CRDT</CdtDbtInd>"
                                                          "<Sts>INFO</Sts><BookgDt><Dt>x</Dt></BookgDt>")
                                            << QStringList{};
        QTest::newRow("no currency") << QByteArray("<Amt>2</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>"
                                                   "<BookgDt><Dt>2024-03-01</Dt></BookgDt>")
                                     << QStringList{};
        QTest::newRow("reversal of a debit is a credit too")
            << QByteArray("<Amt Ccy='EUR'>3.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><RvslInd>true</RvslInd>"
                          "<Sts>BOOK</Sts><BookgDt><Dt>2024-03-01</Dt></BookgDt><AddtlNtryInf>Storno</AddtlNtryInf>")
            << QStringList{u"2024-03-01|300|||Storno||0"_s};
        QTest::newRow("date with time zone, trailing zero decimals")
            << QByteArray("<Amt Ccy='EUR'>7.500</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>"
                          "<BookgDt><Dt>2024-03-01+01:00</Dt></BookgDt>")
            << QStringList{u"2024-03-01|750|||||0"_s};
        QTest::newRow("value date when there is no booking date")
            << QByteArray("<Amt Ccy='EUR'>1</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>"
                          "<ValDt><DtTm>2024-03-02T00:00:00</DtTm></ValDt>")
            << QStringList{u"2024-03-02|100|||||0"_s};
        QTest::newRow("placeholder reference is none")
            << QByteArray("<Amt Ccy='EUR'>1</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>"
                          "<BookgDt><Dt>2024-03-01</Dt></BookgDt><AcctSvcrRef>NONREF</AcctSvcrRef>")
            << QStringList{u"2024-03-01|100|||||0"_s};
        QTest::newRow("detail amount before the amount details")
            << QByteArray("<Amt Ccy='EUR'>9</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>"
                          "<BookgDt><Dt>2024-03-01</Dt></BookgDt><NtryDtls><TxDtls><Amt Ccy='EUR'>4</Amt>"
                          "<AmtDtls><TxAmt><Amt Ccy='EUR'>5</Amt></TxAmt></AmtDtls></TxDtls>"
                          "<TxDtls><AmtDtls><TxAmt><Amt Ccy='EUR'>5</Amt></TxAmt></AmtDtls></TxDtls></NtryDtls>")
            << QStringList{u"2024-03-01|400|||||0"_s, u"2024-03-01|500|||||1"_s};
        QTest::newRow("several unstructured and structured parts")
            << QByteArray("<Amt Ccy='EUR'>1</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>"
                          "<BookgDt><Dt>2024-03-01</Dt></BookgDt><NtryDtls><TxDtls><RmtInf>"
                          "<Ustrd> Teil a</Ustrd><Ustrd>Teil b </Ustrd>"
                          "<Strd><CdtrRefInf><Ref> R1 </Ref></CdtrRefInf></Strd><Strd><CdtrRefInf><Ref>R2</Ref>"
                          "</CdtrRefInf></Strd></RmtInf></TxDtls></NtryDtls>")
            << QStringList{u"2024-03-01|100|||Teil aTeil b R1 R2||0"_s};
        QTest::newRow("only a structured reference, no text")
            << QByteArray("<Amt Ccy='EUR'>1</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>"
                          "<BookgDt><Dt>2024-03-01</Dt></BookgDt><NtryDtls><TxDtls><RmtInf>"
                          "<Strd><CdtrRefInf><Ref>R1</Ref></CdtrRefInf></Strd></RmtInf></TxDtls></NtryDtls>")
            << QStringList{u"2024-03-01|100|||R1||0"_s};
        QTest::newRow("instructed amount inside the details is not the transaction's")
            << QByteArray("<Amt Ccy='EUR'>5</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>"
                          "<BookgDt><Dt>2024-03-01</Dt></BookgDt><NtryDtls><TxDtls><AmtDtls>"
                          "<InstdAmt><Amt Ccy='USD'>9</Amt></InstdAmt><TxAmt><Amt Ccy='EUR'>5</Amt></TxAmt>"
                          "</AmtDtls><RltdPties><Cdtr><Nm>Wir</Nm></Cdtr><Dbtr><Nm>Sie</Nm></Dbtr></RltdPties>"
                          "</TxDtls></NtryDtls>")
            << QStringList{u"2024-03-01|500|Sie||||0"_s};
    }
    void camtEntries()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QStringList, expected);
        const QByteArray xml = "<?xml version='1.0'?><Document xmlns='urn:x'><BkToCstmrDbtCdtNtfctn><Ntfctn><Ntry>"
            + entry + "</Ntry></Ntfctn></BkToCstmrDbtCdtNtfctn></Document>";
        const std::optional<Statement> statement = payments::ReadCamt(xml, u"t"_s);
        QVERIFY(statement);
        QCOMPARE(lines(*statement), expected);
    }

    // A batch booking of thousands of transactions: each one, in order, with its position.
    void largeBatch()
    {
        QByteArray xml = "<Document><BkToCstmrStmt><Stmt><Ntry><Amt Ccy='EUR'>1</Amt><CdtDbtInd>CRDT</CdtDbtInd>"
                         "<Sts>BOOK</Sts><BookgDt><Dt>2024-03-01</Dt></BookgDt><AcctSvcrRef>B</AcctSvcrRef>"
                         "<NtryDtls>";
        constexpr int count = 3000;
        for (int i = 0; i < count; ++i)
            xml += QStringLiteral("<TxDtls><Amt Ccy='EUR'>%1</Amt><RltdPties><Dbtr><Nm>N%1</Nm></Dbtr></RltdPties>"
                                  "<RmtInf><Ustrd>T%1</Ustrd></RmtInf></TxDtls>")
                       .arg(i + 1)
                       .toUtf8();
        xml += "</NtryDtls></Ntry></Stmt></BkToCstmrStmt></Document>";
        const std::vector<Statement> statements = payments::ReadStatementFile(xml, u"b"_s);
        const std::vector<Booking> &bookings = statements.front().bookings;
        QCOMPARE(bookings.size(), std::size_t(count));
        for (int i = 0; i < count; ++i) {
            const Booking &b = bookings[std::size_t(i)];
            QCOMPARE(line(b), QStringLiteral("2024-03-01|%1|N%2||T%2|B|%3").arg((i + 1) * 100).arg(i + 1).arg(i));
        }
    }

    // An XML file in UTF-16 with its byte-order mark is read like any other.
    void camtUtf16()
    {
        const QString xml = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><Document><BkToCstmrStmt><Stmt><Ntry>"
                            "<Amt Ccy=\"EUR\">1.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>"
                            "<BookgDt><Dt>2024-03-01</Dt></BookgDt><AddtlNtryInf>Grüße</AddtlNtryInf></Ntry>"
                            "</Stmt></BkToCstmrStmt></Document>"_s;
        QByteArray bytes("\xFF\xFE", 2);
        bytes.append(reinterpret_cast<const char *>(xml.utf16()), xml.size() * 2);
        const std::vector<Statement> statements = payments::ReadStatementFile(bytes, u"u"_s);
        QCOMPARE(lines(statements.front()), QStringList{u"2024-03-01|100|||Grüße||0"_s});
    }

    void bankAmount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cents"); // -1 with valid false: refused
        QTest::addColumn<bool>("valid");
        QTest::newRow("comma") << u"12,50"_s << qint64(1250) << true;
        QTest::newRow("negative") << u"-7,50"_s << qint64(-750) << true;
        QTest::newRow("grouped") << u"1.234,56"_s << qint64(123456) << true;
        QTest::newRow("grouped twice") << u"1.234.567,00"_s << qint64(123456700) << true;
        QTest::newRow("plus whole") << u"+5"_s << qint64(500) << true;
        QTest::newRow("one decimal") << u"3,5"_s << qint64(350) << true;
        QTest::newRow("euro sign") << u"46,00 €"_s << qint64(4600) << true;
        QTest::newRow("euro sign attached") << u"46,00€"_s << qint64(4600) << true;
        QTest::newRow("EUR") << u"-1.000 EUR"_s << qint64(-100000) << true;
        QTest::newRow("blanks around") << u"  8,00  "_s << qint64(800) << true;
        QTest::newRow("zero") << u"0,00"_s << qint64(0) << true;
        QTest::newRow("largest") << u"999.999.999,99"_s << qint64(99999999999) << true;
        QTest::newRow("too large") << u"1.000.000.000,00"_s << qint64(-1) << false;
        QTest::newRow("long digit run") << u"99999999999999999999999"_s << qint64(-1) << false;
        QTest::newRow("point as decimal mark") << u"12.50"_s << qint64(-1) << false;
        QTest::newRow("short group") << u"1.23,00"_s << qint64(-1) << false;
        QTest::newRow("long first group") << u"1234.567,00"_s << qint64(-1) << false;
        QTest::newRow("three decimals") << u"1,234"_s << qint64(-1) << false;
        QTest::newRow("comma without decimals") << u"12,"_s << qint64(-1) << false;
        QTest::newRow("empty") << QString() << qint64(-1) << false;
        QTest::newRow("sign only") << u"-"_s << qint64(-1) << false;
        QTest::newRow("two signs") << u"--5"_s << qint64(-1) << false;
        QTest::newRow("sign after blank after digits") << u"5 -"_s << qint64(-1) << false;
        QTest::newRow("dollar") << u"5 USD"_s << qint64(-1) << false;
        QTest::newRow("leading point") << u".5"_s << qint64(-1) << false;
        QTest::newRow("letters") << u"zwölf"_s << qint64(-1) << false;
    }
    void bankAmount()
    {
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        QFETCH(bool, valid);
        const std::optional<qint64> got = payments::ParseBankAmount(text);
        QCOMPARE(got.has_value(), valid);
        if (valid)
            QCOMPARE(*got, cents);
    }

    void bankDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date"); // invalid: refused
        QTest::newRow("two-digit year") << u"05.03.24"_s << QDate(2024, 3, 5);
        QTest::newRow("four-digit year") << u"05.03.2024"_s << QDate(2024, 3, 5);
        QTest::newRow("iso") << u"2024-03-05"_s << QDate(2024, 3, 5);
        QTest::newRow("leap day") << u"29.02.24"_s << QDate(2024, 2, 29);
        QTest::newRow("no leap day") << u"29.02.2023"_s << QDate();
        QTest::newRow("month 13") << u"01.13.2024"_s << QDate();
        QTest::newRow("single digits") << u"5.3.2024"_s << QDate(2024, 3, 5);
        QTest::newRow("single digit day, two-digit year") << u"2.11.24"_s << QDate(2024, 11, 2);
        QTest::newRow("three digits for the day") << u"005.3.2024"_s << QDate();
        QTest::newRow("no month") << u"5..2024"_s << QDate();
        QTest::newRow("three-digit year") << u"05.03.202"_s << QDate();
        QTest::newRow("slashes") << u"05/03/2024"_s << QDate();
        QTest::newRow("iso with time") << u"2024-03-05T10:00"_s << QDate();
        QTest::newRow("empty") << QString() << QDate();
        QTest::newRow("letters in year") << u"05.03.20a4"_s << QDate();
    }
    void bankDate()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(payments::ParseBankDate(text), date);
    }

    // Which line is the header, and which column is taken when several could be.
    void csvHeader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("expected"); // empty with kNotAStatement expected: refused
        QTest::newRow("case ignored, blanks around names")
            << QByteArray(" BUCHUNGSTAG ;betrag;VERWENDUNGSZWECK;auftraggeber/empfänger\n01.03.24;1,00;t;n\n")
            << QStringList{u"2024-03-01|100|n||t||0"_s};
        QTest::newRow("tab separated") << QByteArray("Buchung\tUmsatz\tVerwendungszweck\tZahlungspflichtige*r\n"
                                                     "01.03.24\t1,00\tt\tn\n")
                                       << QStringList{u"2024-03-01|100|n||t||0"_s};
        QTest::newRow("comma separated, quoted amount")
            << QByteArray("Buchungsdatum,Betrag (EUR),Verwendungszweck,Name Zahlungsbeteiligter\n"
                          "2024-03-01,\"1.000,50\",t,n\n")
            << QStringList{u"2024-03-01|100050|n||t||0"_s};
        QTest::newRow("the first name column of several")
            << QByteArray("Buchungstag;Auftraggeber/Empfänger;Betrag;Verwendungszweck;Name Zahlungsbeteiligter\n"
                          "01.03.24;erster;1;t;zweiter\n")
            << QStringList{u"2024-03-01|100|erster||t||0"_s};
        QTest::newRow("iban: the first column, blanks removed")
            << QByteArray("Buchungstag;Kontonummer;Betrag;Verwendungszweck;Zahlungspflichtige*r;IBAN\n"
                          "01.03.24;DE02 1203 0000 0000 2020 51;1;t;n;XX\n")
            << QStringList{u"2024-03-01|100|n|DE02120300000000202051|t||0"_s};
        QTest::newRow("currency before the amount when none follows it")
            << QByteArray("Buchungstag;Währung;Betrag;Verwendungszweck;Zahlungspflichtige*r\n"
                          "01.03.24;USD;1;t;n\n02.03.24;EUR;2;t;n\n03.03.24;;3;t;n\n")
            << QStringList{u"2024-03-02|200|n||t||0"_s, u"2024-03-03|300|n||t||0"_s};
        QTest::newRow("header on line 30") << (QByteArray("Vorspann\n").repeated(29)
                                               + "Buchungstag;Betrag;Verwendungszweck;Zahlungspflichtige*r\n"
                                                 "01.03.24;1;t;n\n")
                                           << QStringList{u"2024-03-01|100|n||t||0"_s};
        QTest::newRow("header on line 31") << (QByteArray("Vorspann\n").repeated(30)
                                               + "Buchungstag;Betrag;Verwendungszweck;Zahlungspflichtige*r\n"
                                                 "01.03.24;1;t;n\n")
                                           << QStringList{};
        QTest::newRow("no name column: the purpose is enough")
            << QByteArray("Buchungstag;Betrag;Verwendungszweck;Empfänger\n01.03.24;1;t;n\n")
            << QStringList{u"2024-03-01|100|||t||0"_s};
        QTest::newRow("header only") << QByteArray("Buchungstag;Betrag;Verwendungszweck;Zahlungspflichtige*r\r\n")
                                     << QStringList{u"(no bookings)"_s};
        QTest::newRow("blank rows and a short row")
            << QByteArray("Buchungstag;Betrag;Verwendungszweck;Zahlungspflichtige*r;IBAN\n\n;;;\n01.03.24;1\n")
            << QStringList{u"2024-03-01|100|||||0"_s};
    }
    void csvHeader()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, expected);
        if (expected.isEmpty()) {
            QCOMPARE(errorOf(bytes), kNotAStatement);
            return;
        }
        const std::vector<Statement> statements = payments::ReadStatementFile(bytes, u"auszug"_s);
        QCOMPARE(statements.size(), std::size_t(1));
        const QStringList got = lines(statements.front());
        QCOMPARE(got.isEmpty() ? QStringList{u"(no bookings)"_s} : got, expected);
    }

    // A bad row refuses the file with its line, whatever it is; the amount is checked first.
    void csvRows_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("bad amount") << csv(u"01.03.24;1,00;a;n;EUR\n01.03.24;1,0x;b;n;EUR\n"_s)
                                    << u"''1,0x'' ist kein gültiger Betrag. @auszug:3"_s;
        QTest::newRow("bad date") << csv(u"01.03.24;1,00;a;n;EUR\n31.04.24;1,00;b;n;EUR\n"_s)
                                  << u"''31.04.24'' ist kein gültiges Datum. @auszug:3"_s;
        QTest::newRow("amount before date")
            << csv(u"xx;yy;a;n;EUR\n"_s) << u"''yy'' ist kein gültiger Betrag. @auszug:2"_s;
        QTest::newRow("in a row that would be left out, a debit")
            << csv(u"01.03.24;-5,00;a;n;EUR\nkein Datum;-5,00;a;n;EUR\n"_s)
            << u"''kein Datum'' ist kein gültiges Datum. @auszug:3"_s;
        QTest::newRow("in a row in another currency")
            << csv(u"01.03.24;5 Dollar;a;n;USD\n"_s) << u"''5 Dollar'' ist kein gültiger Betrag. @auszug:2"_s;
        QTest::newRow("empty amount") << csv(u"01.03.24;;a;n;EUR\n"_s) << u"'''' ist kein gültiger Betrag. @auszug:2"_s;
        QTest::newRow("line counted after a preamble and a quoted line break")
            << (QByteArray("Konto;DE89\n\n") + csv(u"01.03.24;1,00;\"a\nb\";n;EUR\n01.03.24;x;b;n;EUR\n"_s))
            << u"''x'' ist kein gültiger Betrag. @auszug:6"_s;
        QTest::newRow("quote not closed")
            << (QByteArray("Konto;DE89\n") + csv(u"01.03.24;1,00;\"a;n;EUR\n"_s))
            << u"Ein Anführungszeichen wird bis zum Ende der Datei nicht geschlossen. @auszug:3"_s;
    }
    void csvRows()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QCOMPARE(errorOf(bytes), error);
    }

    // Left out: nothing or less paid, and any currency but "EUR" or none (as written: "eur" too).
    void csvSkipsAndKeeps()
    {
        const std::vector<Statement> statements = payments::ReadStatementFile(
            csv(u"01.03.24;0,00;null;n;EUR\n01.03.24;-1,00;ab;n;EUR\n01.03.24;1,00;usd;n;USD\n"
                "01.03.24;1,00;eur;n;EUR\n01.03.24;2,00;leer;n;\n01.03.24;3,00;klein;n;eur\n"_s),
            u"auszug"_s);
        QCOMPARE(lines(statements.front()),
                 (QStringList{u"2024-03-01|100|n||eur||0"_s, u"2024-03-01|200|n||leer||0"_s}));
    }

    void archives_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("error");
        QTest::newRow("a member too large") << u"bomb.zip"_s
                                            << u"Das Archiv \"%1\" kann nicht gelesen werden: Die Datei \"gross.xml\" "
                                               "darin ist größer als 64 MB; so groß ist kein Kontoauszug."_s;
    }
    void archives()
    {
        QFETCH(QString, file);
        QFETCH(QString, error);
        const QString path = dataPath(file);
        try {
            payments::LoadStatementFile(path);
            QFAIL("read");
        } catch (const platform::AppError &e) {
            QCOMPARE(e.message(), error.arg(path));
        }
    }

    void archivesMade_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("error");
        QTest::newRow("truncated") << u"truncated"_s << u"Das Archiv \"a.zip\" kann nicht gelesen werden: "_s;
        QTest::newRow("no xml member") << u"text only"_s
                                       << u"Das Archiv \"a.zip\" enthält keinen Kontoauszug (keine Datei mit der "
                                          "Endung .xml)."_s;
        QTest::newRow("xml member that is no statement")
            << u"other xml"_s << u"Die Datei \"liesmich.xml\" im Archiv \"a.zip\" ist kein Kontoauszug (CAMT)."_s;
        QTest::newRow("damaged member")
            << u"damaged member"_s
            << u"Im Archiv \"a.zip\", Datei \"tag.xml\", Zeile 1: Der Kontoauszug ist beschädigt: "_s;
        QTest::newRow("a member of a Swiss franc account")
            << u"franc member"_s
            << u"Der Kontoauszug \"a.zip (chf.xml)\" gehört zu einem Konto in CHF; das Programm liest nur "
               "Euro-Konten."_s;
        QTest::newRow("empty archive")
            << u"empty"_s << u"Das Archiv \"a.zip\" enthält keinen Kontoauszug (keine Datei mit der Endung .xml)."_s;
    }
    void archivesMade()
    {
        QFETCH(QString, what);
        QFETCH(QString, error);
        QByteArray bytes;
        if (what == u"truncated")
            bytes = fixture(u"auszuege.zip"_s).left(200);
        else if (what == u"text only")
            bytes = storedZip({{"a.txt", "x"}, {"xml/", ""}});
        else if (what == u"other xml")
            bytes = storedZip({{"liesmich.xml", "<?xml version='1.0'?><root/>"}});
        else if (what == u"franc member")
            bytes = storedZip({{"eur.xml",
                                "<Document><BkToCstmrStmt><Stmt><Acct><Ccy>EUR</Ccy></Acct></Stmt>"
                                "</BkToCstmrStmt></Document>"},
                               {"chf.xml",
                                "<Document><BkToCstmrStmt><Stmt><Acct><Ccy>CHF</Ccy></Acct></Stmt>"
                                "</BkToCstmrStmt></Document>"}});
        else if (what == u"damaged member")
            bytes = storedZip({{"tag.xml", "<Document><BkToCstmrStmt><Stmt>"}});
        else
            bytes = storedZip({});
        QString got;
        try {
            payments::ReadStatementFile(bytes, u"a.zip"_s);
        } catch (const platform::AppError &e) {
            got = e.message();
        }
        QVERIFY2(got.startsWith(error), qPrintable(got));
    }

    void loadMissingFile()
    {
        QVERIFY_THROWS_EXCEPTION(platform::FileOpenError, payments::LoadStatementFile(dataPath(u"fehlt.xml"_s)));
    }

    // The same transfer downloaded twice is one; equal transfers in one download stay apart.
    void merge_data()
    {
        QTest::addColumn<std::vector<Statement>>("statements");
        QTest::addColumn<QStringList>("expected");
        const Booking a = booking(u"2024-03-02"_s, 100, u"A"_s, u"t"_s);
        const Booking b = booking(u"2024-03-01"_s, 200, u"B"_s, u"t"_s);
        const Booking c = booking(u"2024-03-02"_s, 300, u"C"_s, u"t"_s);
        QTest::newRow("overlapping downloads")
            << std::vector<Statement>{{u"1"_s, {a, b}}, {u"2"_s, {b, c}}}
            << QStringList{u"2024-03-01|200|B||t||0#0"_s, u"2024-03-02|100|A||t||0#0"_s, u"2024-03-02|300|C||t||0#0"_s};
        QTest::newRow("two equal transfers in one download")
            << std::vector<Statement>{{u"1"_s, {a, a}}}
            << QStringList{u"2024-03-02|100|A||t||0#0"_s, u"2024-03-02|100|A||t||0#1"_s};
        QTest::newRow("most any single statement holds")
            << std::vector<Statement>{{u"1"_s, {a}}, {u"2"_s, {a, a, c}}, {u"3"_s, {a, a}}}
            << QStringList{u"2024-03-02|100|A||t||0#0"_s, u"2024-03-02|100|A||t||0#1"_s, u"2024-03-02|300|C||t||0#0"_s};
        QTest::newRow("first appearance within a day, the second of a pair later")
            << std::vector<Statement>{{u"1"_s, {c, a}}, {u"2"_s, {a, c, a}}}
            << QStringList{u"2024-03-02|300|C||t||0#0"_s, u"2024-03-02|100|A||t||0#0"_s, u"2024-03-02|100|A||t||0#1"_s};
        QTest::newRow("bank reference and position decide, not the content")
            << std::vector<Statement>{{u"1"_s,
                                       {booking(u"2024-03-01"_s, 100, u"A"_s, u"t"_s, u"R1"_s, 0),
                                        booking(u"2024-03-01"_s, 100, u"A"_s, u"t"_s, u"R1"_s, 1)}},
                                      {u"2"_s,
                                       {booking(u"2024-03-02"_s, 100, u"A-neu"_s, u"t"_s, u"R1"_s, 0),
                                        booking(u"2024-03-01"_s, 100, u"A"_s, u"t"_s, u"R2"_s, 0)}}}
            << QStringList{u"2024-03-01|100|A||t|R1|0#0"_s, u"2024-03-01|100|A||t|R1|1#0"_s,
                           u"2024-03-01|100|A||t|R2|0#0"_s};
        QTest::newRow("the purpose differs")
            << std::vector<Statement>{{u"1"_s, {a}}, {u"2"_s, {booking(u"2024-03-02"_s, 100, u"A"_s, u"u"_s)}}}
            << QStringList{u"2024-03-02|100|A||t||0#0"_s, u"2024-03-02|100|A||u||0#0"_s};
        QTest::newRow("the purpose differs in blanks and case only: one, as first read")
            << std::vector<Statement>{{u"1"_s, {a}}, {u"2"_s, {booking(u"2024-03-02"_s, 100, u"A"_s, u" T"_s)}}}
            << QStringList{u"2024-03-02|100|A||t||0#0"_s};
        QTest::newRow("one bank reference, the other download none: the content decides")
            << std::vector<Statement>{{u"1"_s, {booking(u"2024-03-01"_s, 100, u"Anna Schulz"_s, u"t"_s, u"R1"_s)}},
                                      {u"2"_s, {booking(u"2024-03-01"_s, 100, u"ANNA SCHULZ"_s, u"SVWZ+t"_s)}}}
            << QStringList{u"2024-03-01|100|Anna Schulz||t|R1|0#0"_s};
        QTest::newRow("nothing") << std::vector<Statement>{} << QStringList{};
    }
    void merge()
    {
        QFETCH(std::vector<Statement>, statements);
        QFETCH(QStringList, expected);
        QCOMPARE(lines(payments::MergeStatements(statements)), expected);
    }

    void mergeFixtures()
    {
        // The noon report repeats the first transfer of the evening's statement.
        std::vector<Statement> all = payments::LoadStatementFile(dataPath(u"camt053_v02.xml"_s));
        const std::vector<Statement> noon = payments::LoadStatementFile(dataPath(u"camt052.xml"_s));
        QCOMPARE(payments::NewBookingCount(all, noon), 0);
        QCOMPARE(payments::NewBookingCount(noon, all), 4);
        const std::vector<Statement> zip = payments::LoadStatementFile(dataPath(u"auszuege.zip"_s));
        QCOMPARE(payments::NewBookingCount(all, zip), 4);
        all.insert(all.end(), zip.begin(), zip.end());
        QCOMPARE(payments::NewBookingCount(all, zip), 0);
        QCOMPARE(payments::MergeStatements(all).size(), std::size_t(9));
    }

    void purposeProper_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("proper");
        QTest::newRow("no tags") << u" Spende für Lena "_s << u"Spende für Lena"_s;
        QTest::newRow("SVWZ") << u"SVWZ+Spende RF12"_s << u"Spende RF12"_s;
        QTest::newRow("between other tags, joined without blanks")
            << u"EREF+NOTPROVIDEDKREF+K1SVWZ+Sponsorenlauf RF39ABWA+Oma Erna"_s << u"Sponsorenlauf RF39"_s;
        QTest::newRow("text before tags without SVWZ") << u"Spende EREF+4711 MREF+M1"_s << u"Spende"_s;
        QTest::newRow("tags only") << u"EREF+4711 CRED+DE98ZZZ09999999999"_s << QString();
        QTest::newRow("lower case is no tag") << u"svwz+klein"_s << u"svwz+klein"_s;
    }
    void purposeProper()
    {
        QFETCH(QString, text);
        QFETCH(QString, proper);
        QCOMPARE(payments::PurposeProper(text), proper);
    }

    // When two bookings of different downloads are one transfer.
    void sameTransfer_data()
    {
        QTest::addColumn<Booking>("a");
        QTest::addColumn<Booking>("b");
        QTest::addColumn<bool>("same");
        const Booking base = [] {
            Booking b = booking(u"2024-03-05"_s, 4600, u"Müller, Hans"_s, u"Sponsorenlauf RF39 K7Q2 0001"_s);
            b.iban = u"DE02120300000000202051"_s;
            return b;
        }();
        auto with = [&base](auto change) {
            Booking b = base;
            change(b);
            return b;
        };
        QTest::newRow("tags, blanks and case in the purpose")
            << base << with([](Booking &b) { b.text = u"EREF+NOTPROVIDEDSVWZ+SPONSORENLAUF RF39K7Q2 0001"_s; }) << true;
        QTest::newRow("name spelt without umlauts, in capitals")
            << base << with([](Booking &b) { b.name = u"MUELLER, HANS"_s; }) << true;
        QTest::newRow("name cut short") << with([](Booking &b) {
            b.name = u"Förderverein der Grundschule am Stadtpark"_s;
        }) << with([](Booking &b) { b.name = u"Foerderverein der Grundschule am St"_s; })
                                        << true;
        QTest::newRow("one gives no name") << base << with([](Booking &b) { b.name.clear(); }) << true;
        QTest::newRow("one gives no IBAN") << base << with([](Booking &b) { b.iban.clear(); }) << true;
        QTest::newRow("IBAN with blanks")
            << base << with([](Booking &b) { b.iban = u"DE02 1203 0000 0000 2020 51"_s; }) << true;
        QTest::newRow("another payer") << base << with([](Booking &b) { b.name = u"Müller, Hanna"_s; }) << false;
        QTest::newRow("another IBAN") << base << with([](Booking &b) { b.iban = u"DE02100500000054540402"_s; })
                                      << false;
        QTest::newRow("another day") << base << with([](Booking &b) { b.date = b.date.addDays(1); }) << false;
        QTest::newRow("another amount") << base << with([](Booking &b) { b.amount = 4500; }) << false;
        QTest::newRow("money taken back is not the payment")
            << base << with([](Booking &b) { b.amount = -4600; }) << false;
        QTest::newRow("another purpose") << base << with([](Booking &b) { b.text = u"Sponsorenlauf RF39 K7Q2 0002"_s; })
                                         << false;
        QTest::newRow("both with bank references: only they decide")
            << with([](Booking &b) { b.servicerReference = u"R1"_s; })
            << with([](Booking &b) { b.servicerReference = u"R2"_s; }) << false;
        QTest::newRow("equal bank references and positions, other content")
            << with([](Booking &b) { b.servicerReference = u"R1"_s; }) << with([](Booking &b) {
                   b.servicerReference = u"R1"_s;
                   b.text = u"x"_s;
               })
            << true;
        QTest::newRow("one bank reference") << with([](Booking &b) { b.servicerReference = u"R1"_s; }) << base << true;
    }
    void sameTransfer()
    {
        QFETCH(Booking, a);
        QFETCH(Booking, b);
        QFETCH(bool, same);
        QCOMPARE(payments::SameTransfer(a, b), same);
        QCOMPARE(payments::SameTransfer(b, a), same);
    }

    // The same period in two export variants or formats: what the second brings anew.
    void mergeVariants_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("fresh");
        QTest::newRow("sparkasse CSV-CAMT, then CSV-MT940 (one transfer more)")
            << u"sparkasse.csv"_s << u"sparkasse-mt940.csv"_s << 1;
        QTest::newRow("sparkasse CSV-MT940, then CSV-CAMT") << u"sparkasse-mt940.csv"_s << u"sparkasse.csv"_s << 0;
        QTest::newRow("CAMT, then MT940 of the same day and later") << u"camt053_v02.xml"_s << u"umsaetze.sta"_s << 3;
        QTest::newRow("a file read twice") << u"postbank.csv"_s << u"postbank.csv"_s << 0;
    }
    void mergeVariants()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, fresh);
        const std::vector<Statement> earlier = payments::LoadStatementFile(dataPath(first));
        const std::vector<Statement> added = payments::LoadStatementFile(dataPath(second));
        QCOMPARE(payments::NewBookingCount(earlier, added), qsizetype(fresh));
    }

    // A club's CAMT statements and its bank's CSV of the same period: every transfer once, with
    // the statement's own text; a second equal transfer in the CSV stays a transfer of its own.
    void camtAndBankCsv()
    {
        const QByteArray csv =
            "Buchungstag;Betrag;Verwendungszweck;Name Zahlungsbeteiligter;IBAN Zahlungsbeteiligter\n"
            "05.03.2024;46,00;Sponsorenlauf RF39 K7Q2 0001 Spende;Müller, Hans;DE02 1203 0000 0000 2020 51\n"
            "05.03.2024;20,00;Spende Lauf fuer Lena RF12 K7Q2 0002 danke;Erika Mustermann;DE02100500000054540402\n"
            "05.03.2024;30,50;RF82K7Q20003;Bäckerei Schmidt GmbH;\n"
            "05.03.2024;45,00;Fuer Sponsorenlauf;Familie Meier;\n"
            "05.03.2024;45,00;Fuer Sponsorenlauf;Familie Meier;\n"
            "04.03.2024;10,00;Bareinzahlung RF28 K7Q2 0005;;\n";
        std::vector<Statement> all = payments::LoadStatementFile(dataPath(u"camt053_v02.xml"_s));
        const std::vector<Statement> bank = payments::ReadStatementFile(csv, u"bank.csv"_s);
        QCOMPARE(payments::NewBookingCount(all, bank), 1);
        all.insert(all.end(), bank.begin(), bank.end());
        const std::vector<payments::EventBooking> merged = payments::MergeStatements(all);
        QCOMPARE(merged.size(), std::size_t(6));
        QCOMPARE(merged.back().booking.servicerReference, QString()); // the second of the equal pair
        QCOMPARE(merged.back().occurrence, 1);
        QCOMPARE(merged[1].booking.servicerReference, u"2024030500001"_s);
        QCOMPARE(merged[1].aliases.size(), std::size_t(1));
        QCOMPARE(merged[1].aliases.front().first, payments::BookingKey(bank.front().bookings.front()));
    }

    // A ZIP of day statements, then the intraday report of the last day without bank references
    // and with fewer details: only the transfer booked after the ZIP's statement is new.
    void zipAndIntraday()
    {
        const QByteArray intraday =
            "<?xml version='1.0'?><Document><BkToCstmrAcctRpt><Rpt><Acct><Id><IBAN>DE89370400440532013000</IBAN>"
            "</Id><Ccy>EUR</Ccy></Acct>"
            "<Ntry><Amt Ccy='EUR'>1234.56</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts><Cd>BOOK</Cd></Sts>"
            "<BookgDt><Dt>2024-03-06</Dt></BookgDt><NtryDtls>"
            "<TxDtls><Amt Ccy='EUR'>1200.00</Amt><RltdPties><Dbtr><Pty><Nm>Autohaus Weiß KG</Nm></Pty></Dbtr>"
            "</RltdPties><RmtInf><Ustrd>Spende Sponsorenlauf</Ustrd><Strd><CdtrRefInf><Ref>RF96K7Q20042</Ref>"
            "</CdtrRefInf></Strd><Strd><CdtrRefInf><Ref>RF33K7Q20012</Ref></CdtrRefInf></Strd></RmtInf></TxDtls>"
            "<TxDtls><Amt Ccy='EUR'>34.56</Amt><RmtInf><Ustrd>rf92-k7q2-0017</Ustrd></RmtInf></TxDtls>"
            "</NtryDtls></Ntry>"
            "<Ntry><Amt Ccy='EUR'>5.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts><Cd>BOOK</Cd></Sts>"
            "<BookgDt><Dt>2024-03-06</Dt></BookgDt><NtryDtls><TxDtls><RmtInf><Ustrd>Nachzuegler</Ustrd>"
            "</RmtInf></TxDtls></NtryDtls></Ntry></Rpt></BkToCstmrAcctRpt></Document>";
        const std::vector<Statement> zip = payments::LoadStatementFile(dataPath(u"auszuege.zip"_s));
        const std::vector<Statement> noon = payments::ReadStatementFile(intraday, u"mittag.052"_s);
        QCOMPARE(noon.front().bookings.size(), std::size_t(3));
        QCOMPARE(payments::NewBookingCount(zip, noon), 1);
    }

    // An account in another currency is refused whole; a single entry in one is left out.
    void otherCurrency_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("currency"); // empty: read
        const QByteArray entry = "<Ntry><Amt Ccy='%C'>5.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>"
                                 "<BookgDt><Dt>2024-03-01</Dt></BookgDt></Ntry>";
        auto camt = [&entry](const QByteArray &account, const QByteArrayList &currencies) {
            QByteArray xml = "<Document><BkToCstmrStmt><Stmt>" + account;
            for (const QByteArray &c : currencies)
                xml += QByteArray(entry).replace("%C", c);
            return xml + "</Stmt></BkToCstmrStmt></Document>";
        };
        QTest::newRow("camt: account in CHF") << camt("<Acct><Ccy>CHF</Ccy></Acct>", {"CHF"}) << u"CHF"_s;
        QTest::newRow("camt: account in USD, an entry in euros")
            << camt("<Acct><Id><IBAN>US1</IBAN></Id><Ccy>USD</Ccy></Acct>", {"EUR"}) << u"USD"_s;
        QTest::newRow("camt: no account currency, all entries in XXX") << camt("", {"XXX", "XXX"}) << u"XXX"_s;
        QTest::newRow("camt: no account currency, one entry in euros") << camt("", {"USD", "EUR"}) << QString();
        QTest::newRow("camt: euro account with an entry in CHF")
            << camt("<Acct><Ccy>EUR</Ccy></Acct>", {"CHF"}) << QString();
        QTest::newRow("csv: only dollars")
            << QByteArray("Buchungstag;Betrag;Währung;Verwendungszweck\n01.03.24;5,00;USD;a\n02.03.24;-1,00;USD;b\n")
            << u"USD"_s;
        QTest::newRow("csv: dollars beside euros")
            << QByteArray("Buchungstag;Betrag;Währung;Verwendungszweck\n01.03.24;5,00;USD;a\n02.03.24;1,00;EUR;b\n")
            << QString();
        QTest::newRow("mt940: opening balance in CHF")
            << QByteArray(":20:X\r\n:25:1/2\r\n:60F:C240304CHF1,00\r\n:61:240305C4,00NTRF\r\n:86:a\r\n-\r\n")
            << u"CHF"_s;
    }
    void otherCurrency()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, currency);
        const QString got = errorOf(bytes);
        if (currency.isEmpty())
            QCOMPARE(got, QString());
        else
            QCOMPARE(got,
                     u"Der Kontoauszug \"auszug\" gehört zu einem Konto in %1; das Programm liest nur "
                     "Euro-Konten."_s.arg(currency));
    }

    // A list of some megabytes is read piece by piece: the same bookings as read as one text,
    // whatever the encoding, quoted line breaks and stray quotes; an error names its line.
    void largeList_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<bool>("strayQuote");
        QTest::addColumn<bool>("badLastRow");
        QTest::newRow("windows-1252") << QByteArray("windows-1252") << false << false;
        QTest::newRow("utf-8 with a stray quote") << QByteArray("utf-8") << true << false;
        QTest::newRow("a bad row at the end") << QByteArray("windows-1252") << false << true;
    }
    void largeList()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(bool, strayQuote);
        QFETCH(bool, badLastRow);
        QString text = u"Konto;DE89370400440532013000\r\nZeitraum;1.3.2024 - 31.3.2024\r\n\r\n"
                       "Buchungstag;Verwendungszweck;Name;Betrag;Buchungstext\r\n"_s;
        constexpr int rows = 120000; // about 9 MB: three pieces
        for (int i = 0; i < rows; ++i) {
            const QString purpose = i % 997 == 0 ? u"\"Spende für Lauf %1\r\nzweite Zeile \"\"%1\"\"\""_s.arg(i)
                                                 : u"Spende Grüße RF39 K7Q2 0001 Nummer %1"_s.arg(i);
            const QString name = strayQuote && i == 5 ? u"5\" Zoll"_s : u"Jörg Weiß %1"_s.arg(i);
            const QString amount =
                i % 101 == 0 ? u"-12,00"_s : u"%1,%2"_s.arg(1 + i % 90).arg(i % 100, 2, 10, QChar(u'0'));
            const QString kind = i % 202 == 0 ? u"Storno"_s : u"Gutschrift"_s;
            text += u"%1.03.2024;%2;%3;%4;%5\r\n"_s.arg(1 + i % 28).arg(purpose, name, amount, kind);
        }
        if (badLastRow)
            text += u"01.03.2024;x;y;1,0x;Gutschrift\r\n"_s;
        // Through the program's own code page: Qt without ICU (Windows) knows no windows-1252.
        const QByteArray bytes = encoding == "utf-8" ? text.toUtf8() : platform::encodeAnsi(text);
        QVERIFY(bytes.size() > 8 * 1024 * 1024);
        if (badLastRow) {
            const qint64 lastLine = text.count(u'\n');
            QCOMPARE(errorOf(bytes), u"''1,0x'' ist kein gültiger Betrag. @auszug:%1"_s.arg(lastLine));
            return;
        }
        const std::vector<Statement> pieces = payments::ReadStatementFile(bytes, u"auszug"_s);
        const std::optional<Statement> whole = payments::ReadBankCsv(text, u"auszug"_s);
        QVERIFY(whole);
        QCOMPARE(pieces.size(), std::size_t(1));
        QCOMPARE(pieces.front().bookings.size(), whole->bookings.size());
        QCOMPARE(lines(pieces.front()), lines(*whole));
        QVERIFY(whole->bookings.size() > std::size_t(rows) * 9 / 10);
    }

    // A device that never ends is refused once it passes the limit, not read whole.
    void endlessFile()
    {
        try {
            payments::LoadStatementFile(u"/dev/zero"_s);
            QFAIL("read");
        } catch (const platform::AppError &e) {
            QCOMPARE(e.message(), u"Die Datei \"/dev/zero\" ist größer als 64 MB; so groß ist kein Kontoauszug."_s);
        }
    }

    // Keys of different field lists never coincide, whatever the fields hold.
    void keysAreDistinct()
    {
        const Booking one = booking(u"2024-03-01"_s, 1, u"a\tb"_s, u"c"_s);
        const Booking two = booking(u"2024-03-01"_s, 1, u"a"_s, u"b\tc"_s);
        QVERIFY(payments::BookingKey(one) != payments::BookingKey(two));
        Booking three = one;
        three.name = u"a\\tb"_s;
        QVERIFY(payments::BookingKey(one) != payments::BookingKey(three));
        Booking four = one;
        four.servicerReference = u"R"_s;
        Booking five = two;
        five.servicerReference = u"R"_s;
        QCOMPARE(payments::BookingKey(four), payments::BookingKey(five));
    }

private:
    // A ZIP archive of stored (uncompressed) members, written by hand for the cases no fixture
    // needs to keep.
    static QByteArray storedZip(const std::vector<std::pair<QByteArray, QByteArray>> &members)
    {
        QByteArray out;
        QByteArray central;
        auto le16 = [](QByteArray &b, quint32 v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
        auto le32 = [&le16](QByteArray &b, quint32 v) {
            le16(b, v & 0xFFFF);
            le16(b, v >> 16);
        };
        for (const auto &[name, data] : members) {
            const quint32 offset = quint32(out.size());
            const quint32 crc = crc32(data);
            out.append("PK\x03\x04", 4);
            le16(out, 10);
            le16(out, 0);
            le16(out, 0);
            le16(out, 0);
            le16(out, 0);
            le32(out, crc);
            le32(out, quint32(data.size()));
            le32(out, quint32(data.size()));
            le16(out, quint32(name.size()));
            le16(out, 0);
            out.append(name).append(data);
            central.append("PK\x01\x02", 4);
            le16(central, 20);
            le16(central, 10);
            le16(central, 0);
            le16(central, 0);
            le16(central, 0);
            le16(central, 0);
            le32(central, crc);
            le32(central, quint32(data.size()));
            le32(central, quint32(data.size()));
            le16(central, quint32(name.size()));
            le16(central, 0);
            le16(central, 0);
            le16(central, 0);
            le16(central, 0);
            le32(central, 0);
            le32(central, offset);
            central.append(name);
        }
        const quint32 centralOffset = quint32(out.size());
        out.append(central);
        out.append("PK\x05\x06", 4);
        le16(out, 0);
        le16(out, 0);
        le16(out, quint32(members.size()));
        le16(out, quint32(members.size()));
        le32(out, quint32(central.size()));
        le32(out, centralOffset);
        le16(out, 0);
        return out;
    }

    static quint32 crc32(const QByteArray &data)
    {
        quint32 crc = 0xFFFFFFFFu;
        for (const char ch : data) {
            crc ^= quint8(ch);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    }
};

QTEST_GUILESS_MAIN(TestStatements)
#include "test_statements.moc"
