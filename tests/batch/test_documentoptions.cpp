#include "batch/batchrun.h"
#include "batch/documentoptions.h"
#include "documents/documenttexts.h"
#include "platform/errors.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestDocumentOptions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void closingText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("byte-order mark and CR LF")
            << "\xef\xbb\xbfKonto DE12\r\nDanke!\r\n"_ba << u"Konto DE12\nDanke!"_s;
        QTest::newRow("CR alone, blank line kept") << "a\r\rb"_ba << u"a\n\nb"_s;
        QTest::newRow("trailing line ends dropped") << "Gru\xc3\x9f\n\n\n"_ba << u"Gruß"_s;
        QTest::newRow("malformed UTF-8") << "a\xff"
                                            "b"_ba
                                         << u"a\uFFFDb"_s;
        QTest::newRow("empty file") << QByteArray() << QString();
    }

    void closingText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QTemporaryDir dir;
        QFile file(dir.filePath(u"schluss.txt"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
        batch::DocumentOptions options;
        options.letterTextFile = file.fileName();
        QCOMPARE(batch::ReadDocumentTexts(options).letterText, text);
    }

    void missingClosingTextIsAnOpenError()
    {
        QTemporaryDir dir;
        batch::DocumentOptions options;
        options.letterTextFile = dir.filePath(u"fehlt.txt"_s);
        try {
            batch::ReadDocumentTexts(options);
            QFAIL("no error for a missing file");
        } catch (const platform::FileOpenError &error) {
            QVERIFY2(
                error.message().startsWith(u"Datei "_s + options.letterTextFile + u" kann nicht geöffnet werden. "_s),
                qPrintable(error.message()));
        }
    }

    // A text given, even an empty one, is printed as it stands; only one not given is defaulted.
    void titleAndDate_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("date");
        const QString today = documents::GermanDate(QDate::currentDate());
        QTest::newRow("defaults") << QStringList{} << u"Sponsorenlauf"_s << today;
        QTest::newRow("given") << QStringList{u"--title=Lauf 2026"_s, u"--date"_s, u"1. Mai"_s} << u"Lauf 2026"_s
                               << u"1. Mai"_s;
        QTest::newRow("given empty") << QStringList{u"--title="_s, u"--date="_s} << QString() << QString();
    }

    void titleAndDate()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, title);
        QFETCH(QString, date);
        const batch::Options options = batch::ParseArguments(arguments + QStringList{u"laps.txt"_s});
        const documents::DocumentTexts texts = batch::ReadDocumentTexts(options.documents);
        QCOMPARE(texts.title, title);
        QCOMPARE(texts.date, date);
        QCOMPARE(texts.letterText, QString());
    }

    // The summary goes to standard output only when no output at all is asked for.
    void documentsAreOutputs_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("summary");
        QTest::newRow("nothing asked for") << QStringList{} << u"-"_s;
        QTest::newRow("texts only") << QStringList{u"--title"_s, u"T"_s} << u"-"_s;
        QTest::newRow("certificates") << QStringList{u"--certificates"_s, u"u.pdf"_s} << QString();
        QTest::newRow("letters") << QStringList{u"--letters=b.pdf"_s} << QString();
    }

    void documentsAreOutputs()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, summary);
        QCOMPARE(batch::ParseArguments(arguments + QStringList{u"laps.txt"_s}).summary, summary);
    }

    void emptyFileNameIsRefused_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("certificates") << u"--certificates="_s;
        QTest::newRow("letters") << u"--letters="_s;
        QTest::newRow("letter text") << u"--letter-text-file="_s;
    }

    void emptyFileNameIsRefused()
    {
        QFETCH(QString, option);
        QVERIFY_THROWS_EXCEPTION(batch::UsageError, batch::ParseArguments({option, u"laps.txt"_s}));
    }
};

QTEST_APPLESS_MAIN(TestDocumentOptions)
#include "test_documentoptions.moc"
