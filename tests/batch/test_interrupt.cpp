// The batch tool ended from outside while its outputs wait in temporary files: the previous
// outputs stay byte for byte, no temporary file is left, and the exit status says why.
#include "platform/errors.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;
using testsupport::withoutWarnings;

namespace {

using testsupport::snapshot;

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// 300 runners with 200 laps each: a listing far larger than a pipe holds, and no more
// certificates than needed (rendering them is what takes long under the sanitizers).
QByteArray manyLaps()
{
    QByteArray laps;
    for (int lap = 0; lap < 200; ++lap) {
        for (int n = 1; n <= 300; ++n) {
            const int s = 9 * 3600 + lap * 240 + n % 60;
            laps += QStringLiteral("%1   %2:%3:%4   A\r\n")
                        .arg(n, 4, 10, QChar(u'0'))
                        .arg(s / 3600, 2, 10, QChar(u'0'))
                        .arg(s / 60 % 60, 2, 10, QChar(u'0'))
                        .arg(s % 60, 2, 10, QChar(u'0'))
                        .toLatin1();
        }
    }
    return laps;
}

int hiddenFiles(const QString &root)
{
    int count = 0;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (it.next().section(u'/', -1).startsWith(u'.'))
            ++count;
    }
    return count;
}

struct Child {
    pid_t pid = -1;
    int out = -1; // read end of its standard output, which the test does not read
    int err = -1;
};

Child start(const QStringList &arguments)
{
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        qFatal("no pipe");
    std::vector<QByteArray> storage{QByteArray(BATCH_TOOL)};
    for (const QString &argument : arguments)
        storage.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    Child child;
    child.pid = ::fork();
    if (child.pid < 0)
        qFatal("no fork");
    if (child.pid == 0) {
        // The test runner may have left a signal blocked or ignored; the tool starts as from a shell.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE})
            std::signal(signal, SIG_DFL);
        if (::dup2(out[1], 1) < 0 || ::dup2(err[1], 2) < 0)
            ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    child.out = out[0];
    child.err = err[0];
    return child;
}

QString readAllFrom(int fd)
{
    QByteArray bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, qsizetype(n));
    ::close(fd);
    return QString::fromUtf8(bytes);
}

} // namespace

class TestInterrupt : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void previousOutputsSurvive_data();
    void previousOutputsSurvive();
};

void TestInterrupt::previousOutputsSurvive_data()
{
    QTest::addColumn<int>("signal"); // 0: standard output closed instead
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("SIGTERM") << SIGTERM << 128 + SIGTERM << QString();
    QTest::newRow("SIGINT") << SIGINT << 128 + SIGINT << QString();
    QTest::newRow("SIGHUP") << SIGHUP << 128 + SIGHUP << QString();
    QTest::newRow("standard output closed")
        << 0 << 1
        << platform::errorDisplayText(
               u"Die Standardausgabe kann nicht geschrieben werden. %1"_s.arg(platform::systemErrorText(EPIPE)))
            + u'\n';
}

void TestInterrupt::previousOutputsSurvive()
{
    QFETCH(int, signal);
    QFETCH(int, status);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString lists = QStringLiteral(SPONSORING_DATA);
    write(dir.filePath(u"runden.txt"_s), manyLaps());
    const QString out = dir.filePath(u"aus"_s);
    QVERIFY(QDir().mkpath(out + u"/tabellen"_s));
    // Previous outputs of every kind, and one output that does not exist yet.
    write(out + u"/zusammenfassung.txt"_s, "alte Zusammenfassung\r\n");
    write(out + u"/protokoll.csv"_s, "altes Protokoll\r\n");
    write(out + u"/abrechnung.xlsx"_s, "alte Arbeitsmappe");
    for (const char16_t *table : {u"/tabellen/teilnehmer.csv", u"/tabellen/sponsoren.csv", u"/tabellen/klassen.csv"})
        write(out + QString::fromUtf16(table), "alte Tabelle\r\n");
    const QStringList before = snapshot(out);

    // The listing goes to the pipe nobody reads, after every file is staged: the tool waits there.
    const Child child = start({u"--participants"_s, lists + u"/teilnehmerliste.csv"_s, u"--sponsors"_s,
                               lists + u"/sponsorenliste.csv"_s, u"--summary"_s, out + u"/zusammenfassung.txt"_s,
                               u"--protocol"_s, out + u"/protokoll.csv"_s, u"--settlement-csv"_s, out + u"/tabellen"_s,
                               u"--settlement"_s, out + u"/abrechnung.xlsx"_s, u"--certificates"_s,
                               out + u"/urkunden.pdf"_s, u"--listing"_s, u"-"_s, dir.filePath(u"runden.txt"_s)});
    // Seven temporary files: three tables, the workbook, the certificates, summary and protocol.
    int staged = 0;
    // Bounded by ten minutes: the sanitizer build on a busy machine needs well over two.
    for (int wait = 0; wait < 30000 && staged < 7; ++wait) {
        int exited = 0;
        if (::waitpid(child.pid, &exited, WNOHANG) == child.pid)
            QFAIL(qPrintable(u"the tool ended before its outputs were staged: "_s + readAllFrom(child.err)));
        QThread::msleep(20);
        staged = hiddenFiles(out);
    }
    QCOMPARE(staged, 7);

    // The pipe stays open until the tool has ended, so only the signal can end it.
    if (signal != 0)
        QCOMPARE(::kill(child.pid, signal), 0);
    else
        ::close(child.out);
    const QString err = readAllFrom(child.err);
    if (signal != 0)
        ::close(child.out);
    int wstatus = 0;
    QCOMPARE(::waitpid(child.pid, &wstatus, 0), child.pid);
    QVERIFY2(WIFEXITED(wstatus), "ended by the signal itself, without cleaning up");
    QCOMPARE(WEXITSTATUS(wstatus), status);
    QCOMPARE(withoutWarnings(err), message);
    QCOMPARE(snapshot(out), before);
    QCOMPARE(readFile(out + u"/zusammenfassung.txt"_s), QByteArray("alte Zusammenfassung\r\n"));
}

QTEST_GUILESS_MAIN(TestInterrupt)
#include "test_interrupt.moc"
