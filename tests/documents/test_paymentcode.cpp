#include "documentdata/fromsettlement.h"
#include "documents/letters.h"
#include "documents/paymentcode.h"
#include "documents/pdfdocument.h"
#include "payments/eventledger.h"
#include "payments/paymentcode.h"
#include "platform/errors.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// What a banking app reads from the picture: zbarimg's bytes as they are (without -Sbinary it
// guesses a character set and garbles umlauts). zbarimg ends its output with a line break.
QByteArray decode(const QString &png)
{
    QProcess zbar;
    zbar.start(u"zbarimg"_s, {u"-q"_s, u"--raw"_s, u"-Sbinary"_s, png});
    if (!zbar.waitForFinished(30000) || zbar.exitStatus() != QProcess::NormalExit || zbar.exitCode() != 0)
        return "<not decoded: " + zbar.readAllStandardError() + ">";
    QByteArray out = zbar.readAllStandardOutput();
    if (out.endsWith('\n'))
        out.chop(1);
    return out;
}

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The page's text, and the payment code found on the first page, or the reason there is none.
struct ReadBack {
    QString text;
    QByteArray code;
};

ReadBack readBack(const QByteArray &pdf)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return {};
    const QString pdfPath = folder.filePath(u"doc.pdf"_s);
    QFile file(pdfPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return {};
    file.close();
    ReadBack result;
    QProcess text;
    text.start(u"pdftotext"_s, {u"-layout"_s, pdfPath, u"-"_s});
    if (text.waitForFinished(30000))
        result.text = QString::fromUtf8(text.readAllStandardOutput());
    if (run(u"pdftoppm"_s,
            {u"-r"_s, u"200"_s, u"-png"_s, u"-f"_s, u"1"_s, u"-singlefile"_s, pdfPath, folder.filePath(u"page"_s)}))
        result.code = decode(folder.filePath(u"page.png"_s));
    return result;
}

sponsoring::PledgeResult pledge(int number, const QString &sponsor, qint64 cents)
{
    sponsoring::PledgeResult result;
    result.pledge.number = number;
    result.pledge.sponsor = sponsor;
    result.pledge.address = u"Weg 1\n12345 Dorf"_s;
    result.pledge.fixed = cents;
    result.amount = cents;
    result.firstName = u"Jule"_s;
    result.name = u"Nowak"_s;
    return result;
}

payments::Booking booking(qint64 cents, const QString &text)
{
    payments::Booking b;
    b.date = QDate(2026, 7, 1);
    b.amount = cents;
    b.name = u"Irgendwer"_s;
    b.text = text;
    return b;
}

// Oma owes 46,00 € (number 17), Opa nothing (3), the bakery 20,00 € (5); Oma has paid 10,00 €
// and the bakery everything, each with its reference.
struct PaidEvent {
    sponsoring::Settlement settlement;
    payments::Ledger ledger;
    PaidEvent()
        : settlement(settle()),
          ledger(payments::EventLedger(
              u"K7Q2"_s, settlement,
              {{17, u"Oma"_s, u"Weg 1\n12345 Dorf"_s},
               {3, u"Opa"_s, u"Weg 1\n12345 Dorf"_s},
               {5, u"Bäckerei Korn"_s, u"Weg 1\n12345 Dorf"_s}},
              {{u"auszug.csv"_s, {booking(1000, u"RF92 K7Q2 0017"_s), booking(2000, u"rf28k7q20005 Danke"_s)}}}))
    {}
    static sponsoring::Settlement settle()
    {
        sponsoring::Settlement s;
        s.pledges = {pledge(1, u"Oma"_s, 4000), pledge(2, u"Opa"_s, 0), pledge(3, u"Oma"_s, 600),
                     pledge(4, u"Bäckerei Korn"_s, 2000)};
        return s;
    }
};

const payments::PayeeAccount kPayee{u"Förderverein Grundschule Süd e.V."_s, u"DE89370400440532013000"_s,
                                    u"COBADEFFXXX"_s};

} // namespace

class TestPaymentCode : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesBack_data()
    {
        QTest::addColumn<payments::PayeeAccount>("payee");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("pdf"); // false: painted straight onto an image
        payments::PayeeAccount noBic = kPayee;
        noBic.bic.clear();
        payments::PayeeAccount longName = kPayee;
        longName.name = u"Förderverein der Städtischen Grundschule Süd-Ost Großstadt-Übersee ÄÖÜ"_s.left(70);
        for (const bool pdf : {true, false}) {
            const char *how = pdf ? "pdf" : "image";
            QTest::addRow("%s: umlauts in payee and title", how)
                << kPayee << qint64(4600) << u"Sponsorenlauf „Grüße“ 2025"_s << pdf;
            QTest::addRow("%s: without BIC, cents", how) << noBic << qint64(5) << u"Lauf"_s << pdf;
            QTest::addRow("%s: longest texts", how)
                << longName << qint64(99999999999)
                << u"Spendenlauf der Schülerinnen und Schüler für die Außenanlagen, Bänke und Bäume der Schule – "
                   "vielen Dank für Ihre großzügige Unterstützung!"_s
                << pdf;
        }
    }
    void decodesBack()
    {
        QFETCH(payments::PayeeAccount, payee);
        QFETCH(qint64, cents);
        QFETCH(QString, title);
        QFETCH(bool, pdf);
        const QByteArray content = payments::PaymentCodeBytes(payee, cents, u"RF92 K7Q2 0017", title);
        const payments::QrMatrix matrix = payments::EncodeQrCode(content);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString png = folder.filePath(u"page.png"_s);
        if (pdf) {
            documents::PdfDocument document(u"Test"_s);
            const QRectF covered =
                documents::DrawPaymentCode(document.painter(), document.mm(1), QPointF(150, 230), matrix);
            // At least 3 cm of modules, and the quiet zone on both sides of them.
            const double module = 30.0 / matrix.size;
            QVERIFY(covered.width() >= document.mm(30 + 2 * 4 * module) - 1);
            const QString pdfPath = folder.filePath(u"page.pdf"_s);
            QFile file(pdfPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(document.finish()) > 0);
            file.close();
            QVERIFY(run(u"pdftoppm"_s,
                        {u"-r"_s, u"200"_s, u"-png"_s, u"-singlefile"_s, pdfPath, folder.filePath(u"page"_s)}));
            QProcess text;
            text.start(u"pdftotext"_s, {pdfPath, u"-"_s});
            QVERIFY(text.waitForFinished(30000));
            QVERIFY(text.readAllStandardOutput().contains("Bezahlen mit Code"));
        } else {
            // 8 pixels per millimetre, about 200 dpi, as a phone's camera sees a printed page.
            QImage image(480, 480, QImage::Format_RGB32);
            image.fill(Qt::white);
            image.setDotsPerMeterX(8000);
            image.setDotsPerMeterY(8000);
            QPainter painter(&image);
            documents::DrawPaymentCode(painter, 8, QPointF(5, 5), matrix);
            painter.end();
            QVERIFY(image.save(png));
        }
        QCOMPARE(decode(png), content);
        // The standard's limit, which a QR code of version 13 at level M holds.
        QVERIFY(content.size() <= payments::MaxPaymentCodeBytes);
        QVERIFY(matrix.size <= 17 + 4 * 13);
    }

    // A 70-character payee and a long title full of umlauts: the code is cut to the standard's
    // limit, still decodes, and the letter prints beside it what it carries.
    void longPayeeLetter()
    {
        const PaidEvent event;
        documents::DocumentTexts texts;
        texts.title = u"„Grüße“ – „Füße“ – „Bäume“ – „Bänke“ – „Flöße“ – „Höfe“ – für Mütter, Väter, Söhne, Töchter, "
                      "Großmütter und Großväter über Jahre"_s;
        texts.payee = kPayee;
        texts.payee->name = u"Förderverein der Städtischen Grundschule Süd-Ost Großstadt-Übersee ÄÖÜ"_s.left(70);
        QCOMPARE(texts.payee->name.size(), 70);
        const auto letters = documents::EventSponsorLetters(event.settlement, event.ledger, texts);
        const documents::SponsorLetter &letter = letters[0];
        // Uncut it would need 338 bytes.
        QVERIFY(payments::PaymentCodeText(*texts.payee, 4600, letter.reference, texts.title).toUtf8().size() > 331);
        QVERIFY(letter.paymentCode.size() <= payments::MaxPaymentCodeBytes);
        QVERIFY(payments::EncodeQrCode(letter.paymentCode).size <= 17 + 4 * 13);
        QCOMPARE(letter.codePayee, texts.payee->name);
        QVERIFY(letter.codeText.startsWith(u"RF92 K7Q2 0017 „Grüße“"_s));
        QVERIFY(letter.codeText.size() < u"RF92 K7Q2 0017 "_s.size() + texts.title.size());
        QVERIFY(letter.paymentCode.endsWith(letter.codeText.toUtf8()));

        const ReadBack page = readBack(documents::RenderSponsorLetters({letter}, texts));
        QCOMPARE(page.code, letter.paymentCode);
        const QString shown = page.text.simplified();
        QVERIFY2(shown.contains(u"Empfänger im Code: "_s + letter.codePayee), qPrintable(page.text));
        QVERIFY2(shown.contains(u"Verwendungszweck im Code: "_s + letter.codeText), qPrintable(page.text));
    }

    // The quiet zone stays white even on a coloured background, and the modules are square.
    void quietZone()
    {
        const payments::QrMatrix matrix = payments::EncodeQrCode("BCD\n002");
        QImage image(500, 500, QImage::Format_RGB32);
        image.fill(Qt::blue);
        image.setDotsPerMeterX(10000);
        image.setDotsPerMeterY(10000);
        QPainter painter(&image);
        const QRectF covered = documents::DrawPaymentCode(painter, 10, QPointF(2, 2), matrix);
        painter.end();
        const double module = 300.0 / matrix.size; // 30 mm at 10 px/mm
        const QSizeF size = documents::PaymentCodeSizeMm(matrix);
        QCOMPARE(covered, QRectF(20, 20, size.width() * 10, size.height() * 10));
        QVERIFY(qAbs(size.width() - (30 + 8 * 30.0 / matrix.size)) < 1e-9);
        const int zone = int(4 * module);
        for (int i = 1; i < zone - 1; ++i) {
            for (int along = 21; along < 20 + int(size.width() * 10) - 1; along += 3) {
                QCOMPARE(image.pixelColor(along, 20 + i), QColor(Qt::white));
                QCOMPARE(image.pixelColor(20 + i, along), QColor(Qt::white));
            }
        }
        // The top-left module of the finder pattern is dark.
        QCOMPARE(image.pixelColor(20 + zone + 2, 20 + zone + 2), QColor(Qt::black));
    }

    // With an event every letter names its reference; the code asks for the letter's total, and
    // only where there is something to pay and an account to pay into.
    void eventLetters()
    {
        const PaidEvent event;
        documents::DocumentTexts texts;
        texts.title = u"Lauf für alle"_s;
        texts.payee = kPayee;
        const auto letters = documents::EventSponsorLetters(event.settlement, event.ledger, texts);
        QCOMPARE(letters.size(), std::size_t(3));
        QCOMPARE(letters[0].sponsor, u"Oma"_s);
        QCOMPARE(letters[0].reference, u"RF92 K7Q2 0017"_s);
        const QByteArray expected =
            "BCD\n002\n1\nSCT\nCOBADEFFXXX\nF\xc3\xb6rderverein Grundschule S\xc3\xbc"
            "d e.V.\nDE89370400440532013000\nEUR46.00\nCHAR\n\nRF92 K7Q2 0017 Lauf f\xc3\xbcr alle";
        QCOMPARE(letters[0].paymentCode, expected);
        QCOMPARE(letters[1].reference, u"RF82 K7Q2 0003"_s);
        QVERIFY(letters[1].paymentCode.isEmpty()); // 0,00 €
        QCOMPARE(letters[2].reference, u"RF28 K7Q2 0005"_s);

        const ReadBack page = readBack(documents::RenderSponsorLetters({letters[0]}, texts));
        QVERIFY2(page.text.contains(u"Verwendungszweck: RF92 K7Q2 0017"_s), qPrintable(page.text));
        QVERIFY(page.text.contains(u"Bezahlen mit Code"_s));
        QCOMPARE(page.code, expected);

        // Without an account: the reference, but no code.
        texts.payee.reset();
        const auto unpaid = documents::EventSponsorLetters(event.settlement, event.ledger, texts);
        QCOMPARE(unpaid[0].reference, u"RF92 K7Q2 0017"_s);
        QVERIFY(unpaid[0].paymentCode.isEmpty());
        const ReadBack plain = readBack(documents::RenderSponsorLetters({unpaid[0]}, texts));
        QVERIFY(plain.text.contains(u"Verwendungszweck: RF92 K7Q2 0017"_s));
        QVERIFY(!plain.text.contains(u"Bezahlen mit Code"_s));
    }

    // The default closing text of an event names each sponsor's reference; a letter of 0,00 €
    // names none; the payee's name and address stand above the address as the sender.
    void closingTextAndSender()
    {
        const PaidEvent event;
        documents::DocumentTexts texts;
        texts.title = u"Lauf"_s;
        texts.payee = kPayee;
        texts.payeeAddress = u"Schulweg 1, 12345 Dorf"_s;
        texts.letterText = documents::DefaultLetterText(true);
        const auto letters = documents::EventSponsorLetters(event.settlement, event.ledger, texts);
        const ReadBack oma = readBack(documents::RenderSponsorLetters({letters[0]}, texts));
        QVERIFY2(oma.text.count(u"Verwendungszweck: RF92 K7Q2 0017"_s) == 2, qPrintable(oma.text));
        QVERIFY(!oma.text.contains(u"Verwendungszweck: Sponsorenlauf"_s));
        QVERIFY(!oma.text.contains(documents::ReferencePlaceholder));
        QVERIFY2(oma.text.contains(u"Förderverein Grundschule Süd e.V. · Schulweg 1, 12345 Dorf"_s),
                 qPrintable(oma.text));
        // The sender line stands above the sponsor's name.
        QVERIFY(oma.text.indexOf(u"Schulweg 1"_s) < oma.text.indexOf(u"Oma"_s));

        // Opa's letter is over 0,00 €: it thanks and names no reference.
        const ReadBack opa = readBack(documents::RenderSponsorLetters({letters[1]}, texts));
        QVERIFY(opa.text.contains(u"Sie müssen nichts überweisen"_s));
        QVERIFY2(!opa.text.contains(u"Verwendungszweck"_s), qPrintable(opa.text));
        QVERIFY(!opa.text.contains(u"RF82"_s));
        QVERIFY(opa.code.startsWith("<not decoded"));

        // Without an event there is no reference: the placeholder names the run.
        texts.payee.reset();
        texts.payeeAddress.clear();
        const ReadBack plain =
            readBack(documents::RenderSponsorLetters(documents::SponsorLetters(event.settlement), texts));
        QVERIFY(plain.text.contains(u"Verwendungszweck: Lauf"_s));
        QVERIFY(!plain.text.contains(u"Schulweg"_s));
        QCOMPARE(documents::DefaultLetterText(false).count(u"Verwendungszweck: Sponsorenlauf"_s), 1);
    }

    // Reminders carry their own date, by default the day they are written; letters keep theirs.
    void reminderDate()
    {
        const PaidEvent event;
        documents::DocumentTexts texts;
        texts.title = u"Lauf"_s;
        texts.date = u"9. Mai 2026"_s;
        QCOMPARE(texts.reminderDate, documents::GermanDate(QDate::currentDate()));
        texts.reminderDate = u"3. Juli 2026"_s;
        const ReadBack reminder = readBack(documents::RenderPaymentReminders(
            documents::PaymentReminders(event.settlement, event.ledger, texts), texts));
        QVERIFY2(reminder.text.contains(u"3. Juli 2026"_s), qPrintable(reminder.text));
        QVERIFY(!reminder.text.contains(u"9. Mai 2026"_s));
        const ReadBack letter = readBack(documents::RenderSponsorLetters(
            documents::EventSponsorLetters(event.settlement, event.ledger, texts), texts));
        QVERIFY(letter.text.contains(u"9. Mai 2026"_s));
        QVERIFY(!letter.text.contains(u"3. Juli 2026"_s));
    }

    // Only Oma still owes money: her reminder shows what came in and asks for the rest.
    void reminders()
    {
        const PaidEvent event;
        documents::DocumentTexts texts;
        texts.title = u"Lauf"_s;
        texts.payee = kPayee;
        texts.reminderText = u"Bitte denken Sie an uns."_s;
        const auto reminders = documents::PaymentReminders(event.settlement, event.ledger, texts);
        QCOMPARE(reminders.size(), std::size_t(1));
        QCOMPARE(reminders[0].sponsor, u"Oma"_s);
        QCOMPARE(reminders[0].paidCents, qint64(1000));
        QVERIFY(reminders[0].paymentCode.contains("\nEUR36.00\n"));

        const ReadBack page = readBack(documents::RenderPaymentReminders(reminders, texts));
        for (const QString &expected :
             {u"Zahlungserinnerung"_s, u"Gesamtbetrag"_s, u"46,00 €"_s, u"Bereits eingegangen"_s, u"10,00 €"_s,
              u"Noch offen"_s, u"36,00 €"_s, u"Verwendungszweck: RF92 K7Q2 0017"_s, u"Bitte denken Sie an uns."_s})
            QVERIFY2(page.text.contains(expected), qPrintable(expected + u"\n"_s + page.text));
        QCOMPARE(page.code, reminders[0].paymentCode);

        // Everyone paid: nothing to remind of is an error, as for letters without pledges.
        const payments::Ledger paid(u"K7Q2"_s, {{17, u"Oma"_s, u"Weg 1\n12345 Dorf"_s, 4600}},
                                    {{u"a"_s, {booking(4600, u"Oma"_s)}}},
                                    {{payments::BookingKey(booking(4600, u"Oma"_s)), 0, {{17, 4600}}}});
        QCOMPARE(paid.sponsors().front().status, payments::PaymentStatus::Paid);
        QVERIFY(documents::PaymentReminders(event.settlement, paid, texts).empty());
        try {
            documents::RenderPaymentReminders({}, texts);
            QFAIL("no reminders rendered");
        } catch (const platform::AppError &error) {
            QCOMPARE(error.message(), u"Keine Zahlungserinnerungen: Kein Sponsor hat einen offenen Betrag."_s);
        }
    }
};

QTEST_MAIN(TestPaymentCode)
#include "test_paymentcode.moc"
