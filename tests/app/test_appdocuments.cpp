/*
 * Runs the document texts dialog and the text-line printing as Qt tests against real widgets, a
 * real settings file and a real PDF. The dialog tests share one temporary settings directory: it
 * is set up once before the first test and emptied before each test or data row, so no case sees
 * values stored by an earlier one. The printing tests share one generated listing, which is
 * painted to a PDF and read back with an external tool, then opened in the modal print preview.
 * Helpers outside the class build the listing, run the tool and normalise its output.
 */
#include "app/documenttextsdialog.h"
#include "app/errordisplay.h"
#include "app/printing.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Collects messages instead of opening a message box, which would block the run. The second
// argument is dropped, so only the first can be checked.
struct FakeErrors final : app::ErrorDisplay {
    QStringList shown;
    void showError(const QString &message, const QString &) override { shown.append(message); }
};

// Gives an empty string on a missing program, timeout, crash or non-zero exit. The callers have no
// separate error check: they notice it through a wrong page count or too few words.
QString pdftotext(const QStringList &options, const QString &path)
{
    QProcess process;
    // The final "-" makes the tool write to standard output instead of a file beside the PDF.
    process.start(u"pdftotext"_s, options + QStringList{path, u"-"_s});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A lap listing line of 60 laps (far wider than a page) and enough lines for three pages.
QStringList listing()
{
    QStringList lines;
    for (int number = 1; number <= 150; ++number) {
        // Zero-padded to four digits, so number 1 gives "0001 12:00:01_A 12:01:01_A 12:02:01_A".
        // With 60 laps of 11 characters each, number 2 becomes 4 + 660 = 664 characters long.
        QString line = u"%1"_s.arg(number, 4, 10, QChar(u'0'));
        for (int lap = 0; lap < (number == 2 ? 60 : 3); ++lap)
            line += u" 12:%1:%2_A"_s.arg(lap % 60, 2, 10, QChar(u'0')).arg(number % 60, 2, 10, QChar(u'0'));
        lines.append(line);
    }
    lines.insert(1, QString()); // an empty line stays a line
    return lines;
}

// Wrapping, indentation and column layout change only white space, so texts compared in this form
// must agree in their visible characters and their order.
QString withoutBlanks(QString text)
{
    static const QRegularExpression blanks(u"\\s+"_s);
    return text.remove(blanks);
}

} // namespace

class TestAppDocuments : public QObject {
    Q_OBJECT

    QTemporaryDir settingsDir_;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(settingsDir_.isValid());
        // Both names and the path must be set before the first default-constructed QSettings,
        // since they decide which file it opens. On Unix that is
        // sponsorenlauf-test/sponsorenlauf-test.conf below the temporary directory.
        QCoreApplication::setOrganizationName(u"sponsorenlauf-test"_s);
        QCoreApplication::setApplicationName(u"sponsorenlauf-test"_s);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
    }

    void init()
    {
        QSettings settings;
        settings.clear();
        // Writes the cleared state to disk now, so that the status checked next also covers the
        // file access.
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
    }

    void dialogDefaults()
    {
        app::DocumentTextsDialog dialog;
        const documents::DocumentTexts texts = dialog.texts();
        QCOMPARE(texts.title, u"Sponsorenlauf %1"_s.arg(QDate::currentDate().year()));
        QCOMPARE(texts.date, documents::GermanDate(QDate::currentDate()));
        QVERIFY(texts.letterText.contains(u"IBAN"));
        QVERIFY(texts.letterText.contains(u"Mit freundlichen Grüßen"));
        QCOMPARE(texts.zeroLetterText,
                 u"Leider ist für Ihre Zusage kein Betrag zusammengekommen, Sie müssen nichts "
                 u"überweisen. Herzlichen Dank für Ihre Unterstützung!"_s);
        QVERIFY(dialog.buttons()->button(QDialogButtonBox::Ok)->isEnabled());
        const QList<QLabel *> labels = dialog.findChildren<QLabel *>();
        // Looks for the label by its buddy, which ties the caption to the right edit field. The
        // ampersand marking the keyboard shortcut is removed first, as it may stand anywhere in
        // the caption.
        QVERIFY(std::any_of(labels.begin(), labels.end(), [&](const QLabel *label) {
            return label->buddy() == dialog.zeroLetterTextEdit()
                && label->text().remove(u'&').startsWith(u"Schlusstext ohne Betrag"_s);
        }));
    }

    // Accepted texts come back in the next dialog, as after a restart; cancelled ones do not.
    void remembersAcceptedTexts_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled") << false;
    }
    void remembersAcceptedTexts()
    {
        QFETCH(bool, accept);
        const documents::DocumentTexts typed{
            u"Spendenlauf der Grundschule Am Berg"_s, u"3. Juli 2026"_s,
            u"IBAN DE02 1203 0000 0000 2020 51\n\nViele Grüße vom Förderverein\nDas Team"_s,
            u"Nichts zu zahlen, danke!\nDas Team"_s};
        QString defaultTitle;
        {
            app::DocumentTextsDialog dialog;
            defaultTitle = dialog.texts().title;
            dialog.show();
            // The field starts with the default title, and typed keys would be added to it.
            dialog.titleEdit()->clear();
            QTest::keyClicks(dialog.titleEdit(), typed.title);
            dialog.dateEdit()->setText(typed.date);
            dialog.letterTextEdit()->setPlainText(typed.letterText);
            dialog.zeroLetterTextEdit()->setPlainText(typed.zeroLetterText);
            QTest::mouseClick(dialog.buttons()->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                              Qt::LeftButton);
            QCOMPARE(dialog.result(), accept ? QDialog::Accepted : QDialog::Rejected);
        }
        // Written to the test's own location, never to the user's configuration.
        QFile stored(settingsDir_.filePath(u"sponsorenlauf-test/sponsorenlauf-test.conf"_s));
        // A file that was never created and one without the title both give false, which is what
        // the cancelled row expects. The searched part is plain ASCII, so it can be compared as
        // raw bytes.
        QCOMPARE(stored.open(QIODevice::ReadOnly) && stored.readAll().contains("Grundschule Am Berg"), accept);
        const app::DocumentTextsDialog again;
        const documents::DocumentTexts shown = again.texts();
        QCOMPARE(shown.title, accept ? typed.title : defaultTitle);
        QCOMPARE(shown.date, accept ? typed.date : documents::GermanDate(QDate::currentDate()));
        QCOMPARE(shown.letterText == typed.letterText, accept);
        QCOMPARE(shown.zeroLetterText, accept ? typed.zeroLetterText : documents::DefaultZeroLetterText());
    }

    void okNeedsTitleAndDate_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("both") << u"Lauf"_s << u"1. Juni 2026"_s << true;
        QTest::newRow("blank title") << u"  "_s << u"1. Juni 2026"_s << false;
        QTest::newRow("empty date") << u"Lauf"_s << QString() << false;
    }
    void okNeedsTitleAndDate()
    {
        QFETCH(QString, title);
        QFETCH(QString, date);
        QFETCH(bool, enabled);
        app::DocumentTextsDialog dialog;
        dialog.titleEdit()->setText(title);
        dialog.dateEdit()->setText(date);
        QCOMPARE(dialog.buttons()->button(QDialogButtonBox::Ok)->isEnabled(), enabled);
        // Calling accept() directly bypasses the disabled button, so the dialog has to check the
        // fields itself. If it refuses, result() keeps its initial value, which equals Rejected.
        dialog.accept(); // Enter in a line edit ends here too
        QCOMPARE(dialog.result(), enabled ? QDialog::Accepted : QDialog::Rejected);
        // The settings were emptied before this row, so the key can only come from this accept().
        QCOMPARE(QSettings().contains(u"Dokumente/Titel"_s), enabled);
    }

    // Printed to a PDF: every character of every line, in order; the long line wrapped inside
    // the page; the header on each page.
    void paintsLinesOnPages()
    {
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
            QSKIP("pdftotext (poppler-utils) reads the printout back");
        QTemporaryDir dir;
        const QString path = dir.filePath(u"druck.pdf"_s);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 15, 15, 15),
                                          QPageLayout::Millimeter));
        const QStringList lines = listing();
        const int pages = app::PaintTextLines(printer, lines, u"Rundendaten"_s);
        QCOMPARE(pages, 3);

        QStringList texts = pdftotext({u"-layout"_s}, path).split(u'\f');
        // The tool ends each page with a form feed, so three pages split into four parts, the last
        // one empty.
        texts.removeLast();
        // Must come before the loop, which indexes texts by page number.
        QCOMPARE(texts.size(), pages);
        QString body;
        for (int page = 0; page < pages; ++page) {
            const QString header = u"Seite %1 von %2"_s.arg(page + 1).arg(pages);
            QVERIFY2(texts[page].contains(header), qPrintable(header));
            QString text = texts[page];
            // Title and page header are taken out on each page, leaving just the listing to
            // compare across the page breaks.
            body += text.remove(u"Rundendaten"_s).remove(header);
        }
        QCOMPARE(withoutBlanks(body), withoutBlanks(lines.join(QString())));
        // The second participant's line is continued, indented, on further lines.
        QVERIFY(texts[0].contains(u"\n     12:"_s));

        QXmlStreamReader xml(pdftotext({u"-bbox"_s}, path));
        double pageWidth = 0;
        int words = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == u"page")
                pageWidth = xml.attributes().value(u"width"_s).toDouble();
            if (xml.name() == u"word") {
                ++words;
                // The right margin of 15 mm is 15 * 72 / 25.4, about 42.5 points. On an A4 page
                // about 595 points wide, words must end by about 553, including half a point for
                // rounding.
                QVERIFY(xml.attributes().value(u"xMax"_s).toDouble() <= pageWidth - 15 * 72 / 25.4 + 0.5);
            }
        }
        // Without words the loop above would check nothing and pass. The listing has 149 * 4 + 61
        // = 657 blank-separated pieces, well above this limit.
        QVERIFY(words > 300);
    }

    // The menu command's function: the preview shows the pages, and closing it prints nothing.
    void previewShowsThePages()
    {
        FakeErrors errors;
        int previewPages = -1;
        // Queued before the call below, because that call blocks in the preview's own event loop,
        // where this timer then fires. If no preview is found, the count stays at -1 and the
        // comparison fails.
        QTimer::singleShot(0, [&] {
            auto *preview = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
            if (!preview)
                return;
            if (auto *widget = preview->findChild<QPrintPreviewWidget *>())
                previewPages = widget->pageCount();
            preview->reject();
        });
        app::PrintTextLines(nullptr, listing(), u"Zusammenfassung"_s, errors);
        QCOMPARE(previewPages, 3);
        QCOMPARE(errors.shown, QStringList());
    }
};

// Creates the QApplication that the widgets need. The moc output is included after it because the
// Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestAppDocuments)
#include "test_appdocuments.moc"
