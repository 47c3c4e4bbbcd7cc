/*
 * Checks how text files, CSV bytes and workbooks are written by running the output library against
 * real files in temporary folders and through write, rename and sync steps that fail on purpose. A
 * slot ending in _data supplies the rows, and the slot of the same name builds its fixtures,
 * saves, and compares bytes, modes and error texts. Many tests list the folder with snapshot()
 * before and after, so that leftovers or a damaged previous file show up. Exceptions are turned
 * into text, which also lets results come back from a forked child. Umask and current folder
 * belong to the whole process, so tests that change them restore them before the first comparison
 * that could leave the function.
 */
#include "output/csvfile.h"
#include "output/textfile.h"
#include "output/workbook.h"
#include "platform/errors.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using testsupport::readAll;
using testsupport::snapshot;

// Passed to the system as bare numbers, so no account of that name has to exist on the machine.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// True if the process may give files away and take on another identity, which decides which
// fixtures can be built.
bool isRoot()
{
    // The effective id counts here, because permission checks go by it and not by the real id.
    return ::geteuid() == 0;
}

// The path as bytes for direct system calls. Callers take constData() within the same expression,
// since the pointer dies with the returned array.
QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Expected text for a refused save, in the form saveOutcome() gives it: class name, colon,
// message.
QString createError(const QString &path, int code)
{
    // Both values go into one arg() call, so a "%2" inside the path would not be taken for the
    // placeholder of the cause.
    return QStringLiteral("FileCreateError: Datei \"%1\" kann nicht erstellt werden. %2")
        .arg(path, platform::systemErrorText(code));
}

// This message names neither file nor cause, unlike the one writeErrorsNameTheFile() expects from
// a staged file.
const QString kWriteError = QStringLiteral("StreamWriteError: Stream-Schreibfehler");
const QString kSaved = QStringLiteral("saved");

// The error class and message, or "saved".
QString saveOutcome(const QStringList &lines, const QString &name, const output::WriteStep *write = nullptr)
{
    // Each exception becomes a value to compare, so an unexpected one shows its text in the failed
    // comparison. The two specific classes must stand before std::exception, or their own message
    // would be lost if they derive from it.
    try {
        // Without a step the two-argument call is made, so that the library's own way of writing
        // is what gets tested.
        if (write)
            output::SaveTextLines(lines, name, *write);
        else
            output::SaveTextLines(lines, name);
        return kSaved;
    } catch (const platform::FileCreateError &e) {
        return QStringLiteral("FileCreateError: ") + e.message();
    } catch (const platform::StreamWriteError &e) {
        return QStringLiteral("StreamWriteError: ") + e.message();
    } catch (const std::exception &e) {
        return QStringLiteral("other exception: ") + QString::fromUtf8(e.what());
    }
}

// Who the forked child acts as: the user running the tests, or an unprivileged one if that user is
// root.
enum class Identity { Same, Nobody };

// Runs `body` in a forked child, so that resource limits and a changed identity stay there, and
// returns its text. Nobody is only taken on when running as root; otherwise we are no root anyway.
QString inChild(Identity who, const std::function<QString()> &body)
{
    // The order inside matters: supplementary groups and group id are given up first, because
    // after setuid() the process no longer has the right to change them. If a step fails, a text
    // comes back that no test expects, so the body does not run with root's rights by mistake.
    return testsupport::inChild([&]() -> QString {
        if (who == Identity::Nobody && isRoot()
            && (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0))
            return QStringLiteral("child cannot become nobody");
        return body();
    });
}

// Creates or overwrites a file with exactly these bytes and this mode. A failure ends the whole
// run, since a test on a broken fixture would prove nothing.
void writeFixture(const QString &path, const QByteArray &bytes, mode_t mode = 0644)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write fixture %s", qPrintable(path));
    // Closed before the mode is set, so that the buffered bytes have been handed over by then.
    f.close();
    // Set explicitly because the mode of a newly created file depends on the umask; 0666 would
    // otherwise become 0644 under umask 022.
    if (::chmod(native(path).constData(), mode) != 0)
        qFatal("cannot chmod fixture %s", qPrintable(path));
}

// The target is stored as given: a relative one is resolved from the folder of the link, and it
// need not exist, which the dangling link and the loop rely on.
void makeLink(const QString &link, const QString &target)
{
    if (::symlink(native(target).constData(), native(link).constData()) != 0)
        qFatal("cannot link %s", qPrintable(link));
}

// Permission bits including setuid, setgid and sticky, without the file type. A file that cannot
// be examined gives 0, which differs from the modes expected here.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    // Does not follow links, so a link standing where a plain file is expected would report its
    // own mode.
    if (::lstat(native(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// Drops the snapshot entry of one file, so that the rest can be compared while this file is
// allowed to change.
QStringList without(QStringList entries, const QString &name)
{
    // Entries start with the path relative to the folder, then a space. The space belongs to the
    // match: without it "open/new.txt" would also remove "open/new.txt.tmp" and hide a leftover.
    entries.removeIf([&](const QString &e) { return e.startsWith(name + u' '); });
    return entries;
}

} // namespace

// QtTest finds the tests through the private slots and runs them as declared, calling a _data slot
// first for the rows of its test. A new test therefore has to be declared here to run at all.
class TestOutput : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void csvBytes_data();
    void csvBytes();
    void completeTxtFileName_data();
    void completeTxtFileName();
    void savedBytes_data();
    void savedBytes();
    void replacesLongerFile();
    void keepsPermissions_data();
    void keepsPermissions();
    void keepsOwnerWhenRoot();
    void followsSymbolicLinks_data();
    void followsSymbolicLinks();
    void relativeNames();
    void continuesShortWrites_data();
    void continuesShortWrites();
    void refusesToCreate_data();
    void refusesToCreate();
    void refusesWithoutPermission_data();
    void refusesWithoutPermission();
    void writeFailureKeepsPreviousFile_data();
    void writeFailureKeepsPreviousFile();
    void folderSyncFailureAfterRenameIsSuccess();
    void stagingLeavesTheTargetAlone_data();
    void stagingLeavesTheTargetAlone();
    void commitIsAllOrNone_data();
    void commitIsAllOrNone();
    void writeErrorsNameTheFile_data();
    void writeErrorsNameTheFile();
    void characterDevicesAreWrittenInPlace();
    void workbookFailures_data();
    void workbookFailures();
};

// The rows pin a rule on the whole path: if ".txt" or ".TXT" occurs anywhere in it, the name stays
// as it is, otherwise ".txt" is appended. Mixed case does not count as the extension.
void TestOutput::completeTxtFileName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    const auto row = [](const char *tag, const char16_t *chosen, const char16_t *written) {
        QTest::newRow(tag) << QString::fromUtf16(chosen) << QString::fromUtf16(written);
    };
    // "/lauf/runden" holds neither spelling, so it becomes "/lauf/runden.txt".
    row("no extension", u"/lauf/runden", u"/lauf/runden.txt");
    row("lower case", u"/lauf/runden.txt", u"/lauf/runden.txt");
    row("upper case", u"/lauf/runden.TXT", u"/lauf/runden.TXT");
    // ".Txt" is neither of the two accepted spellings, hence the second extension.
    row("mixed Txt", u"/lauf/runden.Txt", u"/lauf/runden.Txt.txt");
    row("mixed tXT", u"/lauf/runden.tXT", u"/lauf/runden.tXT.txt");
    row("other extension", u"/lauf/runden.csv", u"/lauf/runden.csv.txt");
    // The match need not be at the end, nor in the last part of the path: this row and the two
    // with "alt.txt" and "ALT.TXT" as folder stay unchanged.
    row("inside the name", u"/lauf/runden.txt.alt", u"/lauf/runden.txt.alt");
    row("in a folder name", u"/alt.txt/runden", u"/alt.txt/runden");
    row("upper case folder name", u"/ALT.TXT/runden", u"/ALT.TXT/runden");
    row("mixed case folder name", u"/alt.Txt/runden", u"/alt.Txt/runden.txt");
    row("without dot", u"/lauf/rundentxt", u"/lauf/rundentxt.txt");
    // U+0445 is a Cyrillic letter that looks like a Latin x, so the name only seems to end in the
    // extension.
    row("look-alike letter", u"/lauf/runden.t\u0445t", u"/lauf/runden.t\u0445t.txt");
    row("relative", u"runden", u"runden.txt");
    row("only the extension", u".txt", u".txt");
    row("empty", u"", u".txt");
}

void TestOutput::completeTxtFileName()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QCOMPARE(output::CompleteTxtFileName(chosen), written);
}

// The expected bytes follow Windows-1252, one byte per character, and a CR LF ends each line, the
// last one included.
void TestOutput::savedBytes_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("bytes");
    // No lines make an empty file, while one empty line makes the two bytes of its line end.
    QTest::newRow("no lines") << QStringList{} << QByteArray();
    QTest::newRow("one empty line") << QStringList{QString()} << QByteArray("\r\n");
    QTest::newRow("two lines") << QStringList{QStringLiteral("a"), QStringLiteral("b")} << QByteArray("a\r\nb\r\n");
    QTest::newRow("empty line between") << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}
                                        << QByteArray("a\r\n\r\nb\r\n");
    QTest::newRow("a umlaut") << QStringList{QStringLiteral("ä")} << QByteArray("\xE4\r\n");
    QTest::newRow("sharp s") << QStringList{QStringLiteral("ß")} << QByteArray("\xDF\r\n");
    QTest::newRow("euro") << QStringList{QStringLiteral("€")} << QByteArray("\x80\r\n");
    QTest::newRow("listing line") << QStringList{QStringLiteral("0042 Müller 12:03:45_A")}
                                  << QByteArray("0042 M\xFCller 12:03:45_A\r\n");
    // Full-width forms of A, b and 1 are not in the code page, but are replaced by their plain
    // counterparts.
    QTest::newRow("best fit") << QStringList{QStringLiteral("\uFF21\uFF42\uFF11")} << QByteArray("Ab1\r\n");
    // A character with no similar one in the code page becomes a question mark, and its neighbours
    // stay.
    QTest::newRow("no best fit") << QStringList{QStringLiteral("x\u4E2Dy")} << QByteArray("x?y\r\n");
    QTest::newRow("outside the BMP is one character")
        << QStringList{QString::fromUtf16(u"\U0001F600")} << QByteArray("?\r\n");
}

void TestOutput::savedBytes()
{
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("runden.txt"));
    QCOMPARE(saveOutcome(lines, path), kSaved);
    QCOMPARE(readAll(path), bytes);
    // Hidden names are listed too, because the bytes are staged under one; only the saved file may
    // remain.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("runden.txt")});
}

// A shorter text must not leave the tail of the old one: 10000 bytes become the 5 of "neu" with
// its line end, then none.
void TestOutput::replacesLongerFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("runden.txt"));
    writeFixture(path, QByteArray(10000, 'x'));
    QCOMPARE(saveOutcome({QStringLiteral("neu")}, path), kSaved);
    QCOMPARE(readAll(path), QByteArray("neu\r\n"));
    // Saving no lines still replaces the file, with an empty one.
    QCOMPARE(saveOutcome({}, path), kSaved);
    QCOMPARE(readAll(path), QByteArray());
}

// An existing file keeps its mode whatever the umask; a new one gets 0666 less the mask, so 027
// gives 0640. In the rows for new files the value of "before" is not used.
void TestOutput::keepsPermissions_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<uint>("before");
    QTest::addColumn<uint>("mask");
    QTest::addColumn<uint>("after");
    QTest::newRow("owner only") << true << 0600u << 022u << 0600u;
    QTest::newRow("group may read") << true << 0640u << 022u << 0640u;
    QTest::newRow("executable") << true << 0755u << 022u << 0755u;
    // If the mask were applied to the replacement, the result would be 0600.
    QTest::newRow("umask ignored when replacing") << true << 0666u << 077u << 0666u;
    QTest::newRow("group may write") << true << 0660u << 022u << 0660u;
    QTest::newRow("new under umask 022") << false << 0u << 022u << 0644u;
    QTest::newRow("new under umask 027") << false << 0u << 027u << 0640u;
}

void TestOutput::keepsPermissions()
{
    QFETCH(bool, existing);
    QFETCH(uint, before);
    QFETCH(uint, mask);
    QFETCH(uint, after);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("runden.txt"));
    if (existing)
        writeFixture(path, QByteArrayLiteral("alt\r\n"), before);
    // The mask holds for the whole process and is put back before the comparisons, because a
    // failing QCOMPARE leaves the function at once and later tests would inherit the mask.
    const mode_t previousMask = ::umask(mask);
    const QString outcome = saveOutcome({QStringLiteral("neu")}, path);
    ::umask(previousMask);
    QCOMPARE(outcome, kSaved);
    QCOMPARE(modeOf(path), after);
    QCOMPARE(readAll(path), QByteArray("neu\r\n"));
}

// The replacement is a new file made by root, so owner and group have to be carried over from the
// old one, or the file would end up belonging to root.
void TestOutput::keepsOwnerWhenRoot()
{
    if (!isRoot())
        QSKIP("Only root can give a file to another owner.");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("runden.txt"));
    writeFixture(path, QByteArrayLiteral("alt\r\n"), 0640);
    // Given away after the fixture is complete; root can still replace the file afterwards.
    QCOMPARE(::chown(native(path).constData(), kNobody, kNogroup), 0);
    QCOMPARE(saveOutcome({QStringLiteral("neu")}, path), kSaved);
    struct stat st {};
    QCOMPARE(::stat(native(path).constData(), &st), 0);
    QCOMPARE(st.st_uid, kNobody);
    QCOMPARE(st.st_gid, kNogroup);
    QCOMPARE(st.st_mode & 07777, 0640u);
    QCOMPARE(readAll(path), QByteArray("neu\r\n"));
}

// Each row gives the links, the name saved under, and the file that must receive the bytes in the
// end.
void TestOutput::followsSymbolicLinks_data()
{
    // Links as "name>target", made in order; "@" in a target stands for the test folder.
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QString>("saveAs");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("resultExisted");
    QTest::newRow("relative link") << QStringList{QStringLiteral("link.txt>real.txt")} << QStringLiteral("link.txt")
                                   << QStringLiteral("real.txt") << true;
    QTest::newRow("absolute link") << QStringList{QStringLiteral("link.txt>@/real.txt")} << QStringLiteral("link.txt")
                                   << QStringLiteral("real.txt") << true;
    // The target is relative to the folder of the link: "sub/link.txt" pointing to "../real.txt"
    // ends at "real.txt" in the test folder.
    QTest::newRow("link in a sub folder points up")
        << QStringList{QStringLiteral("sub/link.txt>../real.txt")} << QStringLiteral("sub/link.txt")
        << QStringLiteral("real.txt") << true;
    // The second hop starts in the folder of b.txt, so the bytes have to arrive in "sub/real.txt".
    QTest::newRow("chain of links") << QStringList{QStringLiteral("a.txt>b.txt"), QStringLiteral("b.txt>sub/real.txt")}
                                    << QStringLiteral("a.txt") << QStringLiteral("sub/real.txt") << true;
    // The folder "sub" exists but the file does not; the save has to create it there and keep the
    // link.
    QTest::newRow("dangling link creates its target")
        << QStringList{QStringLiteral("link.txt>sub/new.txt")} << QStringLiteral("link.txt")
        << QStringLiteral("sub/new.txt") << false;
}

// Replacing the link itself would leave the real file old and turn the link into a plain file. The
// bytes at the end of the chain and the unchanged links are therefore both checked.
void TestOutput::followsSymbolicLinks()
{
    QFETCH(QStringList, links);
    QFETCH(QString, saveAs);
    QFETCH(QString, result);
    QFETCH(bool, resultExisted);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    // Long content and a mode other than the usual 0644 make it visible if the old tail stays or
    // the mode is lost.
    if (resultExisted)
        writeFixture(dir.filePath(result), QByteArray(5000, 'x'), 0640);
    for (const QString &link : links) {
        // "link.txt>@/real.txt" splits into the link name and a target in which "@" becomes the
        // absolute path of the test folder.
        const QStringList parts = link.split(u'>');
        makeLink(dir.filePath(parts[0]), QString(parts[1]).replace(u'@', dir.path()));
    }
    // Taken after the links are made, so that they are part of the state that has to survive.
    const QStringList before = snapshot(dir.path());

    QCOMPARE(saveOutcome({QStringLiteral("neu")}, dir.filePath(saveAs)), kSaved);

    QCOMPARE(readAll(dir.filePath(result)), QByteArray("neu\r\n"));
    if (resultExisted)
        QCOMPARE(modeOf(dir.filePath(result)), mode_t(0640));
    // The links are untouched, and nothing else was added, in either folder.
    QCOMPARE(without(snapshot(dir.path()), result), without(before, result));
}

// A relative name is resolved against the current folder, and the error message shows the absolute
// path.
void TestOutput::relativeNames()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Both saves happen while the folder is changed, and their outcomes are compared only after
    // the way back, so that a failure cannot leave later tests in a deleted folder.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const QString saved = saveOutcome({QStringLiteral("neu")}, QStringLiteral("runden.txt"));
    const QString missing = saveOutcome({QStringLiteral("neu")}, QStringLiteral("fehlt/runden.txt"));
    QVERIFY(QDir::setCurrent(previous));

    QCOMPARE(saved, kSaved);
    QCOMPARE(readAll(dir.filePath(QStringLiteral("runden.txt"))), QByteArray("neu\r\n"));
    QCOMPARE(missing, createError(dir.path() + QStringLiteral("/fehlt/runden.txt"), ENOENT));
}

void TestOutput::continuesShortWrites_data()
{
    QTest::addColumn<int>(
        "how"); // 0: at most 7 bytes a call, 1: every other call interrupted, 2: first call takes nothing
    QTest::newRow("at most 7 bytes a call") << 0;
    QTest::newRow("interrupted by a signal") << 1;
    QTest::newRow("first offer takes nothing") << 2;
}

// A write that takes fewer bytes than offered, is interrupted or once takes none is not an error;
// the save has to go on with the rest, without losing or repeating bytes.
void TestOutput::continuesShortWrites()
{
    QFETCH(int, how);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("runden.txt"));
    int calls = 0;
    // Stands in for write() and counts its calls. In mode 1 the odd calls fail with EINTR and the
    // even ones take up to 7 bytes.
    const output::WriteStep write = [&](int fd, const char *data, std::size_t size) -> ssize_t {
        ++calls;
        if (how == 1 && calls % 2 == 1) {
            errno = EINTR;
            return -1;
        }
        // A single empty result is tolerated. Two in a row are a write error, see
        // writeFailureKeepsPreviousFile().
        if (how == 2 && calls == 1)
            return 0;
        return ::write(fd, data, how == 2 ? size : std::min<std::size_t>(size, 7));
    };
    // These lines make 22 bytes: 17, 2 and 3. At 7 bytes a call that takes at least four calls,
    // and at least eight if every other one is interrupted.
    const QStringList lines{QStringLiteral("0001 12:00:00_A"), QString(), QStringLiteral("ä")};
    QCOMPARE(saveOutcome(lines, path, &write), kSaved);
    QCOMPARE(readAll(path), QByteArray("0001 12:00:00_A\r\n\r\n\xE4\r\n"));
    // Guards the test itself: with a single call nothing would have been continued.
    QVERIFY(calls > 1);
}

// Each row gives a name within the fixtures of refusesToCreate() and the error code whose text
// must appear in the message.
void TestOutput::refusesToCreate_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    QTest::newRow("missing folder") << QStringLiteral("fehlt/runden.txt") << ENOENT;
    // Renaming over a file needs rights on the folder only, so a save that replaces files has to
    // look at the file's own mode to refuse this.
    QTest::newRow("read-only file") << QStringLiteral("read-only.txt") << EACCES;
    QTest::newRow("link to a read-only file") << QStringLiteral("link.txt") << EACCES;
    QTest::newRow("name of a folder") << QStringLiteral("folder.txt") << EISDIR;
    QTest::newRow("folder part is a file") << QStringLiteral("plain/runden.txt") << ENOTDIR;
    // 304 characters, above the 255 bytes that common Linux file systems allow for one name.
    QTest::newRow("name too long") << QString(300, u'x') + QStringLiteral(".txt") << ENAMETOOLONG;
    // Cut off at the NUL, the name would be "plain", a fixture that exists and would then be
    // overwritten.
    QTest::newRow("name with NUL") << QStringLiteral("plain") + QChar(u'\0') + QStringLiteral(".txt") << EINVAL;
    // The link points to itself, so resolving it never reaches a file.
    QTest::newRow("link loop") << QStringLiteral("loop.txt") << ELOOP;
    // Opening a pipe for writing waits until someone reads from it, so the refusal has to come
    // without such an open or the test would hang.
    QTest::newRow("named pipe") << QStringLiteral("pipe.txt") << EINVAL;
}

void TestOutput::refusesToCreate()
{
    QFETCH(QString, name);
    QFETCH(int, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFixture(dir.filePath(QStringLiteral("read-only.txt")), QByteArrayLiteral("alt\r\n"), 0444);
    makeLink(dir.filePath(QStringLiteral("link.txt")), QStringLiteral("read-only.txt"));
    writeFixture(dir.filePath(QStringLiteral("plain")), QByteArrayLiteral("x"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.txt")));
    makeLink(dir.filePath(QStringLiteral("loop.txt")), QStringLiteral("loop.txt"));
    QCOMPARE(::mkfifo(native(dir.filePath(QStringLiteral("pipe.txt"))).constData(), 0644), 0);
    // Taken once the fixtures are complete; a refused save must leave exactly this state, with no
    // staged file behind.
    const QStringList before = snapshot(dir.path());

    const QString path = dir.path() + u'/' + name;
    // The message shows the name that was asked for: for the link row that is link.txt, not the
    // read-only file it leads to.
    QCOMPARE(saveOutcome({QStringLiteral("neu")}, path), createError(path, error));
    QCOMPARE(snapshot(dir.path()), before);
}

// Run as nobody when the tests run as root, whose permission override would hide these faults.
void TestOutput::refusesWithoutPermission_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error"); // 0: the save succeeds
    QTest::addColumn<bool>("needsRoot");
    QTest::newRow("writable file in a writable folder") << QStringLiteral("open/writable.txt") << 0 << false;
    QTest::newRow("new file in a writable folder") << QStringLiteral("open/new.txt") << 0 << false;
    // The folder would allow the replacement, so the refusal has to come from the rights on the
    // file.
    QTest::newRow("read-only file in a writable folder") << QStringLiteral("open/read-only.txt") << EACCES << false;
    // Left in the hands of root with mode 0644, so the child running as nobody may read it but not
    // write it.
    QTest::newRow("other user's file in a writable folder") << QStringLiteral("open/others.txt") << EACCES << true;
    // The file itself has mode 0666, but replacing it needs a new entry in the folder, which mode
    // 0555 forbids. The save does not fall back to writing in place.
    QTest::newRow("writable file in a locked folder") << QStringLiteral("locked/writable.txt") << EACCES << false;
    QTest::newRow("new file in a locked folder") << QStringLiteral("locked/new.txt") << EACCES << false;
}

void TestOutput::refusesWithoutPermission()
{
    QFETCH(QString, name);
    QFETCH(int, error);
    QFETCH(bool, needsRoot);
    if (needsRoot && !isRoot())
        QSKIP("Only root can make a file of another user.");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path();
    // The identity the save will run under in the child: nobody for root, otherwise the current
    // user, for whom the ownership calls below change nothing.
    const uid_t runner = isRoot() ? kNobody : ::geteuid();
    const gid_t runnerGroup = isRoot() ? kNogroup : ::getegid();
    const auto giveToRunner = [&](const QString &path) {
        return ::lchown(native(path).constData(), runner, runnerGroup) == 0;
    };
    // QTemporaryDir makes its folder accessible to its owner only, and a child that became nobody
    // could not even enter it.
    QCOMPARE(::chmod(native(root).constData(), 0755), 0);
    QVERIFY(QDir(root).mkdir(QStringLiteral("open")));
    QVERIFY(QDir(root).mkdir(QStringLiteral("locked")));
    QVERIFY(giveToRunner(root + QStringLiteral("/open")));
    writeFixture(root + QStringLiteral("/open/writable.txt"), QByteArrayLiteral("alt\r\n"), 0644);
    writeFixture(root + QStringLiteral("/open/read-only.txt"), QByteArrayLiteral("alt\r\n"), 0444);
    writeFixture(root + QStringLiteral("/locked/writable.txt"), QByteArrayLiteral("alt\r\n"), 0666);
    for (const char16_t *file : {u"/open/writable.txt", u"/open/read-only.txt", u"/locked/writable.txt"})
        QVERIFY(giveToRunner(root + QString::fromUtf16(file)));
    // Not handed to the runner, which is the point of this file. Without root it cannot be made,
    // and its row is skipped above.
    if (isRoot())
        writeFixture(root + QStringLiteral("/open/others.txt"), QByteArrayLiteral("alt\r\n"), 0644);
    // Locked only now, because the fixture inside could not have been created afterwards without
    // root.
    QCOMPARE(::chmod(native(root + QStringLiteral("/locked")).constData(), 0555), 0);
    const QStringList before = snapshot(root);

    const QString path = root + u'/' + name;
    // The save runs in the child and changes the shared folder; only its outcome comes back as
    // text.
    const QString outcome = inChild(Identity::Nobody, [&] { return saveOutcome({QStringLiteral("neu")}, path); });
    // Taken while the folder is still locked, as it was for the first snapshot, so that unlocking
    // it cannot show up as a difference.
    const QStringList after = snapshot(root);
    // Lets QTemporaryDir clean up when the tests do not run as root.
    QCOMPARE(::chmod(native(root + QStringLiteral("/locked")).constData(), 0755), 0);

    if (error == 0) {
        QCOMPARE(outcome, kSaved);
        QCOMPARE(readAll(path), QByteArray("neu\r\n"));
        // Only the saved file may differ. For "open/new.txt" the second call removes nothing,
        // since the file was not there before.
        QCOMPARE(without(after, name), without(before, name));
    } else {
        QCOMPARE(outcome, createError(path, error));
        QCOMPARE(after, before);
    }
}

// Three ways for a write to fail for good. The rows without a previous file check that no partial
// one appears under the new name.
void TestOutput::writeFailureKeepsPreviousFile_data()
{
    QTest::addColumn<int>("how"); // 0: file size limit, 1: no space after a part, 2: nothing taken twice
    QTest::addColumn<bool>("previous");
    QTest::newRow("file size limit, previous file") << 0 << true;
    QTest::newRow("file size limit, new file") << 0 << false;
    QTest::newRow("no space after a part") << 1 << true;
    QTest::newRow("repeated offer takes nothing") << 2 << true;
}

void TestOutput::writeFailureKeepsPreviousFile()
{
    QFETCH(int, how);
    QFETCH(bool, previous);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("runden.txt"));
    if (previous)
        writeFixture(path, QByteArrayLiteral("0001 alt\r\n"), 0640);
    const QStringList before = snapshot(dir.path());
    // With line ends 2000 times 102 bytes, 204000 in all, against a limit of 65536.
    const QStringList lines(2000, QString(100, u'x')); // 200 KB, far beyond the limit below

    const QString outcome = inChild(Identity::Same, [&] {
        if (how == 0) {
            // A full disk without mounting one: writes beyond the limit fail with EFBIG.
            const rlimit limit{64 * 1024, 64 * 1024};
            // Going beyond the limit also raises SIGXFSZ, which ends a process by default.
            // Ignoring it lets write() return the error. Both settings stay in the child, where
            // the lowered hard limit does no harm.
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0 || std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR)
                return QStringLiteral("cannot limit the file size");
            return saveOutcome(lines, path);
        }
        std::size_t written = 0;
        int calls = 0;
        const output::WriteStep write = [&](int fd, const char *data, std::size_t size) -> ssize_t {
            // Takes nothing twice; should the save offer a third time, it would succeed.
            if (how == 2 && ++calls <= 2)
                return 0;
            // From the third call on everything is accepted, so a save that kept trying would
            // report success and fail the comparison below.
            if (how == 2)
                return ::write(fd, data, size);
            // Only mode 1 gets here: the first call takes up to 1000 bytes, the next one reports a
            // full disk. Part of the text is then already written, which is the case that would
            // ruin a file written in place.
            if (written > 0) {
                errno = ENOSPC;
                return -1;
            }
            written = std::min<std::size_t>(size, 1000);
            return ::write(fd, data, written);
        };
        return saveOutcome(lines, path, &write);
    });

    QCOMPARE(outcome, kWriteError);
    // The previous file still has its bytes and mode, or is still absent, and no staged file is
    // left.
    QCOMPARE(snapshot(dir.path()), before);
}

// Fields are separated by semicolons and encoded as UTF-8. Quotes are put around a field that
// holds a semicolon, a quote or a line break, and quotes inside it are doubled.
void TestOutput::csvBytes_data()
{
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QByteArray>("bytes");
    // An empty field adds nothing between its separators, hence the two semicolons in a row.
    QTest::newRow("plain") << QStringList{u"1"_s, u"12:00:00"_s, u""_s, u"ja"_s} << QByteArray("1;12:00:00;;ja\r\n");
    QTest::newRow("umlaut") << QStringList{u"gezählt"_s} << QByteArray("gez\xC3\xA4hlt\r\n");
    QTest::newRow("semicolon") << QStringList{u"a;b"_s, u"c"_s} << QByteArray("\"a;b\";c\r\n");
    // The field sag "hi" has each inner quote doubled and is then enclosed, which gives three
    // quotes at the end.
    QTest::newRow("quote") << QStringList{u"sag \"hi\""_s} << QByteArray("\"sag \"\"hi\"\"\"\r\n");
    QTest::newRow("line breaks") << QStringList{u"a\r\nb"_s, u"c\n"_s} << QByteArray("\"a\r\nb\";\"c\n\"\r\n");
    // The separator is the semicolon, so a decimal comma needs no quotes.
    QTest::newRow("comma stays") << QStringList{u"179,5"_s} << QByteArray("179,5\r\n");
    // Half of a surrogate pair has no valid UTF-8 form. It becomes U+FFFD, the bytes EF BF BD, and
    // the text after it is kept.
    QTest::newRow("lone high surrogate") << QStringList{QString(QChar(0xD800)) + u"x"_s}
                                         << QByteArray("\xEF\xBF\xBDx\r\n");
    QTest::newRow("lone low surrogate") << QStringList{QString(QChar(0xDC00))} << QByteArray("\xEF\xBF\xBD\r\n");
    // A complete pair is one character and takes four bytes.
    QTest::newRow("pair kept") << QStringList{u"\U0001F600"_s} << QByteArray("\xF0\x9F\x98\x80\r\n");
}

void TestOutput::csvBytes()
{
    QFETCH(QStringList, row);
    QFETCH(QByteArray, bytes);
    // The byte order mark stands once, in front of the first row.
    QCOMPARE(output::EncodeCsv({row}), QByteArray("\xEF\xBB\xBF") + bytes);
    // A table without rows still gives the mark, not an empty file.
    QCOMPARE(output::EncodeCsv({}), QByteArray("\xEF\xBB\xBF"));
}

// By the time the folder is synced the new file already stands under its name, so an error here
// must not be reported as a failed save. An exception from commit() would escape and fail the
// test.
void TestOutput::folderSyncFailureAfterRenameIsSuccess()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"runden.txt"_s);
    writeFixture(path, "alt\r\n");
    output::StagedTextFile staged({u"neu"_s}, path);
    int syncs = 0;
    staged.commit([&syncs](int) {
        ++syncs;
        errno = EIO;
        return -1;
    });
    // Shows that the failing step was really reached, and that it was not tried again.
    QCOMPARE(syncs, 1);
    QCOMPARE(readAll(path), QByteArray("neu\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"runden.txt"_s});
}

// Nothing appears at the target's name before the commit; an uncommitted file leaves nothing.
void TestOutput::stagingLeavesTheTargetAlone_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("new target") << false;
    QTest::newRow("existing target") << true;
}

void TestOutput::stagingLeavesTheTargetAlone()
{
    QFETCH(bool, existing);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"runden.txt"_s);
    if (existing)
        writeFixture(path, "alt\r\n");
    const QStringList before = snapshot(dir.path());
    {
        // The constructor already writes the bytes; commit() is left out on purpose, and the end
        // of the block destroys the object before the last snapshot.
        output::StagedFile staged("neu", path);
        // The text in angle brackets is what readAll() gives for a file that is not there.
        QCOMPARE(readAll(path), existing ? QByteArray("alt\r\n") : QByteArray("<unreadable>"));
        QCOMPARE(QFileInfo::exists(path), existing);
        // The bytes wait beside the target, under a hidden name.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), existing ? 2 : 1);
    }
    // The destructor has to remove the hidden file, and the target keeps its old content or stays
    // absent.
    QCOMPARE(snapshot(dir.path()), before);
}

// Three files, two replacing previous ones and one new, in the order given by the letters (c is
// the new one, in a sub folder). The rename number failAt fails (0: none): the targets replaced
// before it get their previous files back, the new one goes again, nothing is left beside them,
// and the message names the file whose rename failed.
void TestOutput::commitIsAllOrNone_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<int>("failAt");
    // The new file comes last, first and in the middle. With four values of failAt each, that
    // makes twelve rows.
    for (const char *order : {"abc", "cab", "bca"}) {
        for (int failAt = 0; failAt <= 3; ++failAt)
            QTest::addRow("%s, rename %d fails", order, failAt) << QString::fromLatin1(order) << failAt;
    }
}

void TestOutput::commitIsAllOrNone()
{
    QFETCH(QString, order);
    QFETCH(int, failAt);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(u"sub"_s));
    const QMap<QChar, QString> paths{
        {u'a', dir.filePath(u"a.txt"_s)}, {u'b', dir.filePath(u"b.txt"_s)}, {u'c', dir.filePath(u"sub/c.txt"_s)}};
    // The mode 0640 on one file shows that restoring, as well as replacing, keeps permissions.
    writeFixture(paths[u'a'], "alt a", 0640);
    writeFixture(paths[u'b'], "alt b");
    const QStringList before = snapshot(dir.path());

    // This vector owns the staged files, while the second one holds plain pointers for the commit
    // in the order of the row. The owners have to outlive the run; being held by pointer, the
    // files do not move when the vector grows.
    std::vector<std::unique_ptr<output::StagedFile>> staged;
    std::vector<output::StagedFile *> files;
    for (const QChar name : order) {
        staged.push_back(std::make_unique<output::StagedFile>("neu " + QString(name).toLatin1(), paths[name]));
        files.push_back(staged.back().get());
    }
    int renames = 0;
    // Fails one call by its number and passes the others on. Since the count goes on, calls made
    // after the failure are not hit again and can put the previous files back.
    const output::RenameStep rename = [&](const char *from, const char *to) {
        if (++renames == failAt) {
            errno = EIO;
            return -1;
        }
        return ::rename(from, to);
    };
    QString message;
    try {
        output::Commit(files).run(rename, [](int fd) { return ::fsync(fd); });
    } catch (const platform::StreamWriteError &e) {
        message = e.message();
    }
    // Destroys the staged files before the folder is examined, so that whatever they clean up is
    // gone by then.
    staged.clear();

    if (failAt == 0) {
        QCOMPARE(message, QString());
        for (const QChar name : u"abc"_s)
            QCOMPARE(readAll(paths[name]), "neu " + QString(name).toLatin1());
        QCOMPARE(modeOf(paths[u'a']), mode_t(0640));
        // Hidden names count here too, so neither staged files nor copies of the previous ones may
        // remain after success.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{u"a.txt"_s, u"b.txt"_s, u"sub"_s}));
        QCOMPARE(QDir(dir.filePath(u"sub"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"c.txt"_s});
    } else {
        // Renames are numbered from 1: in "cab" with failAt 2 this picks a.txt, and by then
        // sub/c.txt was already in place and has to disappear again.
        const QString failed = paths[order.at(failAt - 1)];
        QCOMPARE(message,
                 u"Datei \"%1\" kann nicht geschrieben werden. %2"_s.arg(failed, platform::systemErrorText(EIO)));
        QCOMPARE(snapshot(dir.path()), before);
    }
}

// The batch tool and the new outputs name the file and the system's cause; the window's two save
// commands keep their own message (see writeFailureKeepsPreviousFile).
void TestOutput::writeErrorsNameTheFile_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("cause"); // empty: the C library's text in that locale
    QTest::newRow("C.UTF-8") << u"C.UTF-8"_s << QString();
    QTest::newRow("de_DE.UTF-8") << u"de_DE.UTF-8"_s << u"Auf dem Gerät ist kein Speicherplatz mehr verfügbar"_s;
}

// The file is named relatively but has to appear with its absolute path, and the cause has to be
// in the language of the locale.
void TestOutput::writeErrorsNameTheFile()
{
    QFETCH(QString, locale);
    QFETCH(QString, cause);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    writeFixture(dir.filePath(u"runden.txt"_s), "alt");
    const QStringList before = snapshot(dir.path());
    // The locale is set in a child because it holds for the whole process and would change the
    // texts of later tests.
    const QString outcome = inChild(Identity::Same, [&] {
        // A missing locale gives a text of its own, which then shows in the failed comparison.
        if (!std::setlocale(LC_ALL, locale.toLatin1().constData()))
            return u"locale %1 is not installed"_s.arg(locale);
        bool first = true;
        // Takes up to 10 of the 1000 bytes, then reports a full disk, so the failure comes after a
        // partial write.
        const output::WriteStep write = [&first](int fd, const char *data, std::size_t size) -> ssize_t {
            if (!first) {
                errno = ENOSPC;
                return -1;
            }
            first = false;
            return ::write(fd, data, std::min<std::size_t>(size, 10));
        };
        try {
            // The handler covers both the constructor and commit(), so either may be the one that
            // reports the error.
            output::StagedFile staged(QByteArray(1000, 'x'), u"runden.txt"_s, write);
            staged.commit();
            return kSaved;
        } catch (const platform::StreamWriteError &e) {
            // The child adds the system's text as seen in its locale, because the parent runs in
            // another one and could not work it out.
            return e.message() + u" | "_s + platform::systemErrorText(ENOSPC);
        }
    });
    QVERIFY(QDir::setCurrent(previous));
    // Without a fixed cause the part after the bar is expected, as the child reported it. For
    // German the literal text is, which proves that the locale took effect.
    const QString text = cause.isEmpty() ? outcome.section(u" | "_s, 1) : cause;
    QCOMPARE(outcome.section(u" | "_s, 0, 0),
             u"Datei \"%1\" kann nicht geschrieben werden. %2"_s.arg(dir.filePath(u"runden.txt"_s), text));
    QCOMPARE(snapshot(dir.path()), before);
}

// A device cannot be replaced by a file: its bytes go to it in place, before any file is
// replaced, so a device that fails leaves every other target as it was.
void TestOutput::characterDevicesAreWrittenInPlace()
{
    // On Linux this device refuses every write with ENOSPC, which gives a full disk without
    // filling one.
    QVERIFY2(QFileInfo(u"/dev/full"_s).exists(), "the test needs /dev/full");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCOMPARE(saveOutcome({u"neu"_s}, u"/dev/null"_s), kSaved);

    const QString path = dir.filePath(u"neu.txt"_s);
    const QStringList before = snapshot(dir.path());
    QString message;
    try {
        // Both objects live inside the try block, so they are destroyed on the way to the handler
        // and the snapshot below already sees their cleanup.
        output::StagedFile file("neu", path);
        output::StagedFile full("neu", u"/dev/full"_s);
        // The ordinary file comes first in the list, yet it must not appear: the device has to be
        // written before the first rename.
        output::Commit({&file, &full}).run();
    } catch (const platform::StreamWriteError &e) {
        message = e.message();
    }
    QCOMPARE(message,
             u"Datei \"/dev/full\" kann nicht geschrieben werden. %1"_s.arg(platform::systemErrorText(ENOSPC)));
    QCOMPARE(snapshot(dir.path()), before);
}

// What keeps a workbook from being made is said in German and names the workbook; the
// library's temporary folder never stays behind.
void TestOutput::workbookFailures_data()
{
    // Each fault is a keyword that workbookFailures() acts on; the message may hold the two path
    // placeholders, which arg() leaves alone because no digit follows their percent sign.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message"); // %TARGET%, %TMP%: the paths
    QTest::newRow("none") << u"none"_s << u"kein Fehler"_s;
    QTest::newRow("temporary folder missing")
        << u"tmpdir"_s
        << u"Die Arbeitsmappe \"%TARGET%\" kann nicht erstellt werden. Im Ordner für temporäre Dateien \"%TMP%/fehlt\" "
           u"kann kein Ordner angelegt werden: %1"_s.arg(platform::systemErrorText(ENOENT));
    QTest::newRow("row beyond a sheet's last")
        << u"rows"_s
        << u"Die Arbeitsmappe \"%TARGET%\" kann nicht erstellt werden. Eine Tabelle hat mehr Zeilen, als ein "
           u"Tabellenblatt fassen kann (höchstens 1048576)."_s;
    // An error thrown while the sheets are filled has to come through unchanged, without the text
    // about the workbook around it.
    QTest::newRow("the filler's own error") << u"own"_s << u"eigener Fehler"_s;
}

void TestOutput::workbookFailures()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString temp = dir.filePath(u"tmp"_s);
    QVERIFY(QDir(dir.path()).mkdir(u"tmp"_s));
    const QString target = dir.filePath(u"mappe.xlsx"_s);
    // Filled in here because the paths are known only once the temporary folder exists.
    message.replace(u"%TARGET%"_s, target).replace(u"%TMP%"_s, temp);
    // TMPDIR is changed in a child, so the folder used by the other tests stays the same.
    const QString result = testsupport::inChild([&]() -> QString {
        // For this fault the variable names a folder that does not exist; otherwise it names an
        // empty one that can be checked for leftovers.
        qputenv("TMPDIR", QFile::encodeName(fault == u"tmpdir"_s ? temp + u"/fehlt"_s : temp));
        try {
            const QByteArray bytes = output::MakeWorkbook(target, {output::CellStyle::Bold, output::CellStyle::Euro},
                                                          [&](output::Workbook &book) {
                                                              output::WorkbookSheet &sheet = book.addSheet("Blatt", 2);
                                                              sheet.text(0, 0, u"Betrag"_s, output::CellStyle::Bold);
                                                              sheet.number(1, 0, 12.5, output::CellStyle::Euro);
                                                              // Rows count from 0, so this index is the first one
                                                              // past the last valid row.
                                                              if (fault == u"rows"_s)
                                                                  sheet.number(quint32(output::MaxSheetRows), 0, 1);
                                                              if (fault == u"own"_s)
                                                                  throw platform::AppError(u"eigener Fehler"_s);
                                                          });
            // An xlsx file is a ZIP archive and begins with this signature.
            if (!bytes.startsWith("PK\x03\x04"))
                return u"no archive"_s;
            return u"kein Fehler"_s;
        } catch (const platform::AppError &e) {
            return e.message();
        }
    });
    QCOMPARE(result, message);
    // Holds for success as well as for each fault: the library's folder is gone, and the missing
    // one was not created.
    QCOMPARE(snapshot(temp), QStringList());
    // MakeWorkbook() returns the bytes and uses the path for its messages; even on success nothing
    // is written there.
    QVERIFY(!QFile::exists(target));
}

// Runs without a GUI application, so no display is needed. The generated file after it belongs to
// the Q_OBJECT class defined in this source file, and linking would fail without it.
QTEST_GUILESS_MAIN(TestOutput)
#include "test_output.moc"
