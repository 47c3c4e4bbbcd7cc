// Numbers in files never follow the locale: both programs keep the C library's numeric format at
// "C" after Qt has set it from the environment (libxlsxwriter formats with printf).
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>

using namespace Qt::StringLiterals;

namespace {

const QString kGerman = u"de_DE.UTF-8"_s;

QProcessEnvironment germanEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LC_ALL"_s, kGerman);
    environment.insert(u"LANG"_s, kGerman);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    return environment;
}

// stdout of a finished program, or a text no expected value matches.
QByteArray output(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return "<" + program.toUtf8() + " failed: " + process.readAllStandardError() + ">";
    return process.readAllStandardOutput();
}

} // namespace

class TestNumericLocale : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Without the locale the tests below would pass whatever the programs do.
        QVERIFY2(std::setlocale(LC_ALL, "de_DE.UTF-8"),
                 "locale de_DE.UTF-8 missing (scripts/install-deps.sh makes it)");
        std::setlocale(LC_ALL, "C");
    }

    void batchWorkbookUsesPoints()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString lists = QStringLiteral(SPONSORING_DATA);
        const QString workbook = dir.filePath(u"abrechnung.xlsx"_s);
        QProcess batch;
        batch.setProcessEnvironment(germanEnvironment());
        // The certificates start Qt in the tool as well.
        batch.start(QStringLiteral(BATCH_TOOL),
                    {u"--participants"_s, lists + u"/teilnehmerliste.csv"_s, u"--sponsors"_s,
                     lists + u"/sponsorenliste.csv"_s, u"--certificates"_s, dir.filePath(u"urkunden.pdf"_s),
                     u"--settlement"_s, workbook, lists + u"/laps.txt"_s});
        QVERIFY(batch.waitForFinished(120000));
        // Only warnings about the lists may stand on standard error, never an error.
        for (const QByteArray &line : batch.readAllStandardError().split('\n'))
            QVERIFY2(line.isEmpty() || line.startsWith("Warnung: ") || line.startsWith("Achtung: "), line.constData());
        QCOMPARE(batch.exitCode(), 0);

        // A number as a cell value or an attribute: "19.5" in every locale, never "19,5".
        static const QRegularExpression number(uR"((<v>|=")(-?\d+[.,]\d+)(</v>|"))"_s);
        QStringList withComma;
        int withPoint = 0;
        const QByteArray members = output(u"unzip"_s, {u"-Z1"_s, workbook});
        QVERIFY2(members.contains("xl/worksheets/sheet1.xml"), members.constData());
        for (const QByteArray &member : members.split('\n')) {
            if (!member.endsWith(".xml") && !member.endsWith(".rels"))
                continue;
            const QString xml = QString::fromUtf8(output(u"unzip"_s, {u"-p"_s, workbook, QString::fromUtf8(member)}));
            for (const QRegularExpressionMatch &match : number.globalMatch(xml)) {
                if (match.captured(2).contains(u','))
                    withComma.append(QString::fromUtf8(member) + u": "_s + match.captured(0));
                else
                    ++withPoint;
            }
        }
        QCOMPARE(withComma, QStringList());
        QVERIFY2(withPoint > 10, "the workbook holds no decimal numbers to check");
    }

    // The window's numeric format once it is ready for the user, read by a stand-in for Qt's
    // event loop loaded into the real program.
    void windowKeepsNumbersInC()
    {
#ifndef WINDOW_PROGRAM
        QSKIP("the window program is not built");
#else
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString probed = dir.filePath(u"numeric"_s);
        QProcessEnvironment environment = germanEnvironment();
        environment.insert(u"LD_PRELOAD"_s, QStringLiteral(EXEC_PROBE));
        // Under AddressSanitizer the preloaded probe comes before its runtime; that is fine here.
        const QString asan = environment.value(u"ASAN_OPTIONS"_s);
        environment.insert(u"ASAN_OPTIONS"_s,
                           (asan.isEmpty() ? QString() : asan + u':') + u"verify_asan_link_order=0"_s);
        environment.insert(u"PROBE_OUT"_s, probed);
        QProcess window;
        window.setProcessEnvironment(environment);
        window.start(QStringLiteral(WINDOW_PROGRAM), {});
        QVERIFY(window.waitForFinished(120000));
        QCOMPARE(window.exitStatus(), QProcess::NormalExit);
        QCOMPARE(window.exitCode(), 0);
        QFile file(probed);
        QVERIFY2(file.open(QIODevice::ReadOnly), "the probe did not run in the window program");
        QCOMPARE(file.readAll(), QByteArray("C"));
#endif
    }
};

QTEST_GUILESS_MAIN(TestNumericLocale)
#include "test_numericlocale.moc"
