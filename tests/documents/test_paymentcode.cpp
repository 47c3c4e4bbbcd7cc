#include "documents/paymentcode.h"
#include "documents/pdfdocument.h"
#include "payments/paymentcode.h"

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
};

QTEST_MAIN(TestPaymentCode)
#include "test_paymentcode.moc"
