/*
 * Tests the batch options that supply texts for documents: closing texts read from files, title
 * and dates, and the help text that lists them. ParseArguments turns the command line into
 * options, and ReadDocumentTexts then opens the named files and fills in defaults for what was not
 * given. Keeping these two steps apart matters to the tests: a wrong option fails in the first
 * with UsageError, a missing file in the second with FileOpenError. Nothing here evaluates a lap
 * file; laps.txt is named because a call needs an input.
 */
#include "batch/batchrun.h"
#include "batch/documentoptions.h"
#include "documentdata/documenttexts.h"
#include "platform/errors.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The slots whose names end in _data supply the rows for the test of the same name.
class TestDocumentOptions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Both closing texts are read alike, each into its own field; the other keeps its default.
    void closingText_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        for (const QString &option : {u"--letter-text-file"_s, u"--zero-letter-text-file"_s}) {
            // Leads the row name, so a failure shows which of the two options was being read.
            const QByteArray tag = option.toUtf8() + ": ";
            // The mark at the start must go, each CR LF becomes one line feed, and the last line
            // end is dropped so that the printed text does not finish with a blank line.
            QTest::newRow(tag + "byte-order mark and CR LF")
                << option << "\xef\xbb\xbfKonto DE12\r\nDanke!\r\n"_ba << u"Konto DE12\nDanke!"_s;
            // A CR with no line feed ends a line too. Two in a row are two line ends, so the blank
            // line between paragraphs survives.
            QTest::newRow(tag + "CR alone, blank line kept") << option << "a\r\rb"_ba << u"a\n\nb"_s;
            QTest::newRow(tag + "trailing line ends dropped") << option << "Gru\xc3\x9f\n\n\n"_ba << u"Gruß"_s;
            // The byte FF cannot occur in UTF-8 and is replaced by U+FFFD instead of failing the
            // run. The literal is split because a hexadecimal escape takes in all digits that
            // follow, and the b would count as one.
            QTest::newRow(tag + "malformed UTF-8") << option
                                                   << "a\xff"
                                                      "b"_ba
                                                   << u"a\uFFFDb"_s;
            // An empty file is still a text that was given. For the zero letter this must yield an
            // empty text, not the default.
            QTest::newRow(tag + "empty file") << option << QByteArray() << QString();
        }
    }

    void closingText()
    {
        QFETCH(QString, option);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QTemporaryDir dir;
        QFile file(dir.filePath(u"schluss.txt"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
        // Closed before reading, so the buffered bytes are in the file when ReadDocumentTexts
        // opens it.
        file.close();
        const batch::Options options = batch::ParseArguments({option, file.fileName(), u"laps.txt"_s});
        const documents::DocumentTexts texts = batch::ReadDocumentTexts(options.documents);
        // Decides which field should hold the text. The other one must show its default: empty for
        // the letter text, the standard sentence for the zero letter text.
        const bool zero = option == u"--zero-letter-text-file";
        QCOMPARE(texts.letterText, zero ? QString() : text);
        QCOMPARE(texts.zeroLetterText, zero ? text : documents::DefaultZeroLetterText());
    }

    // The letter text is read first, so its error wins when both files are missing.
    void missingClosingTextIsAnOpenError_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("named");
        // DIR stands for a folder without these files.
        QTest::newRow("letter text") << QStringList{u"--letter-text-file"_s, u"DIR/fehlt.txt"_s} << u"fehlt.txt"_s;
        QTest::newRow("zero letter text") << QStringList{u"--zero-letter-text-file=DIR/null.txt"_s} << u"null.txt"_s;
        // The zero letter text is given first here, so the expected error shows that the reading
        // order is fixed and does not follow the command line.
        QTest::newRow("both") << QStringList{u"--zero-letter-text-file=DIR/null.txt"_s,
                                             u"--letter-text-file=DIR/fehlt.txt"_s}
                              << u"fehlt.txt"_s;
    }

    void missingClosingTextIsAnOpenError()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, named);
        QTemporaryDir dir;
        // The folder exists only once the test runs, so the rows carry DIR and it is replaced
        // here.
        options.replaceInStrings(u"DIR"_s, dir.path());
        // Stands outside the try block: parsing must succeed although the files are missing, since
        // they are not opened until the texts are read.
        const batch::Options parsed = batch::ParseArguments(options + QStringList{u"laps.txt"_s});
        try {
            batch::ReadDocumentTexts(parsed.documents);
            QFAIL("no error for a missing file");
        } catch (const platform::FileOpenError &error) {
            // Only the beginning is compared, because the rest gives the reason in the system's
            // words.
            QVERIFY2(error.message().startsWith(u"Datei "_s + dir.filePath(named) + u" kann nicht geöffnet werden. "_s),
                     qPrintable(error.message()));
        }
    }

    // Without a file a letter over 0,00 € thanks and says that nothing is to be paid.
    void defaultZeroLetterText()
    {
        const documents::DocumentTexts texts = batch::ReadDocumentTexts(batch::DocumentOptions{});
        QCOMPARE(texts.zeroLetterText,
                 u"Leider ist für Ihre Zusage kein Betrag zusammengekommen, Sie müssen nichts "
                 u"überweisen. Herzlichen Dank für Ihre Unterstützung!"_s);
    }

    // A text given, even an empty one, is printed as it stands; only one not given is defaulted.
    void titleAndDate_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("reminderDate"); // today's unless given: not the run's date
        // Formatted by the same function the documents use, so the rows need no fixed date.
        const QString today = documents::GermanDate(QDate::currentDate());
        QTest::newRow("defaults") << QStringList{} << u"Sponsorenlauf"_s << today << today;
        QTest::newRow("given") << QStringList{u"--title=Lauf 2026"_s, u"--date"_s, u"1. Mai"_s, u"--reminder-date"_s,
                                              u"3. Juli"_s}
                               << u"Lauf 2026"_s << u"1. Mai"_s << u"3. Juli"_s;
        // The reminder date does not follow the date of the run: with just --date given it is
        // still today's.
        QTest::newRow("run's date only") << QStringList{u"--date=1. Mai"_s} << u"Sponsorenlauf"_s << u"1. Mai"_s
                                         << today;
        // Distinguishes an option given with nothing after the equals sign from one left out,
        // which would bring back the title Sponsorenlauf and today's date.
        QTest::newRow("given empty") << QStringList{u"--title="_s, u"--date="_s, u"--reminder-date="_s} << QString()
                                     << QString() << QString();
    }

    void titleAndDate()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, title);
        QFETCH(QString, date);
        QFETCH(QString, reminderDate);
        const batch::Options options = batch::ParseArguments(arguments + QStringList{u"laps.txt"_s});
        const documents::DocumentTexts texts = batch::ReadDocumentTexts(options.documents);
        QCOMPARE(texts.title, title);
        QCOMPARE(texts.date, date);
        QCOMPARE(texts.reminderDate, reminderDate);
        QCOMPARE(texts.letterText, QString());
    }

    // The summary goes to standard output only when no output at all is asked for.
    void documentsAreOutputs_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("summary");
        // A summary of - means standard output.
        QTest::newRow("nothing asked for") << QStringList{} << u"-"_s;
        // A title changes what documents say but asks for none, so the summary must still be
        // printed.
        QTest::newRow("texts only") << QStringList{u"--title"_s, u"T"_s} << u"-"_s;
        QTest::newRow("certificates") << QStringList{u"--certificates"_s, u"u.pdf"_s} << QString();
        QTest::newRow("letters") << QStringList{u"--letters=b.pdf"_s} << QString();
    }

    void documentsAreOutputs()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, summary);
        // Looks at the parsed options alone; no document is written.
        QCOMPARE(batch::ParseArguments(arguments + QStringList{u"laps.txt"_s}).summary, summary);
    }

    void emptyFileNameIsRefused_data()
    {
        QTest::addColumn<QString>("option");
        // The joined form is used so that the value is present but empty.
        QTest::newRow("certificates") << u"--certificates="_s;
        QTest::newRow("letters") << u"--letters="_s;
        QTest::newRow("letter text") << u"--letter-text-file="_s;
        QTest::newRow("zero letter text") << u"--zero-letter-text-file="_s;
    }

    void emptyFileNameIsRefused()
    {
        QFETCH(QString, option);
        QVERIFY_THROWS_EXCEPTION(batch::UsageError, batch::ParseArguments({option, u"laps.txt"_s}));
    }

    // --help, as every option unit contributes to it: under "Optionen:" each line names an option
    // or continues its description at the description's column; a description is a phrase, so
    // no line there ends a sentence. Notes follow as paragraphs of their own.
    void helpLayout()
    {
        // Checks the layout line by line, since the text is put together from several units and
        // one of them could break the columns for all.
        const QStringList lines = batch::UsageText().split(u'\n');
        const qsizetype start = lines.indexOf(u"Optionen:"_s);
        QVERIFY(start > 0);
        // The block ends at the first empty line after its heading.
        const qsizetype end = lines.indexOf(QString(), start);
        QVERIFY(end > start + 1);
        // Descriptions start after 23 characters. A continuation line must have spaces up to there
        // and a visible character right after, so deeper indentation fails as well.
        const QString continuation(23, u' ');
        QStringList options;
        for (qsizetype i = start + 1; i < end; ++i) {
            const QString &line = lines[i];
            if (line.startsWith(u"  --"_s))
                options.append(line.section(u' ', 2, 2));
            else
                QVERIFY2(line.startsWith(continuation) && !line.at(continuation.size()).isSpace(), qPrintable(line));
            QVERIFY2(!line.endsWith(u'.'), qPrintable(line));
        }
        // Each name must begin a line of its own in the block; being mentioned in another option's
        // description is not enough.
        for (const char16_t *option :
             {u"--reminder-text-file", u"--reminder-date", u"--payee-address", u"--reminders", u"--payments",
              u"--letter-text-file", u"--zero-letter-text-file", u"--receipt-settings", u"--issue-receipts",
              u"--receipt-date", u"--receipt-register", u"--simplified-receipt-note", u"--help", u"--version"})
            QVERIFY2(options.contains(QString::fromUtf16(option)), qPrintable(QString::fromUtf16(option)));
        // The note on payments is a paragraph among the notes, not part of an option.
        const qsizetype note =
            lines.indexOf(u"Referenz, Zahlungscode, Kontoauszüge und Zahlungen brauchen eine Veranstaltung"_s, end);
        // The search starts at the end of the block and gives -1 if the line is not found, so this
        // covers both a missing note and a misplaced one.
        QVERIFY(note > end);
        QCOMPARE(lines[note + 1], u"(--event oder --new-event), damit die Nummern der Sponsoren gleich bleiben."_s);
    }
};

QTEST_APPLESS_MAIN(TestDocumentOptions)
#include "test_documentoptions.moc"
