// Checks the Windows file and process services. Built with MinGW-w64 and run under Wine (or on
// Windows) by run_test_files_windows.sh; prints "ok - ..." or "not ok - ..." per check and ends
// with a non-zero status when any failed.
#include "platform/errortexts.h"
#include "platform/files.h"
#include "platform/process.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// Goes up once per failed check and decides the exit status in main. It is a plain int, so check
// belongs on the main thread; the threads started in testThreadLocale only fill strings that are
// compared after join.
int failures = 0;

void check(bool passed, const std::string &what)
{
    std::printf("%s - %s\n", passed ? "ok" : "not ok", what.c_str());
    if (!passed)
        ++failures;
}

// Makes a mismatch readable on one line: control bytes become escapes, so "a\n" is shown as a\x0a.
// Bytes from 0x80 up pass unchanged, which keeps UTF-8 text legible.
std::string shown(const std::string &text)
{
    std::string result;
    for (const char c : text) {
        // Where char is signed, the bytes of an umlaut are negative and would count as below 0x20;
        // the cast keeps them out of the escaping.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", b);
            result += escaped;
        } else {
            result += c;
        }
    }
    return result;
}

void checkEqual(const std::string &got, const std::string &wanted, const std::string &what)
{
    check(got == wanted, what);
    if (got != wanted)
        std::printf("#   got \"%s\", wanted \"%s\"\n", shown(got).c_str(), shown(wanted).c_str());
}

// Takes a plain error number. Functions that return their error, such as fileStatus, readLink and
// checkAccess, are passed directly; those that return -1 and set errno go through errnoOf. A
// wanted 0 means success.
void checkErrno(int got, int wanted, const std::string &what)
{
    check(got == wanted, what);
    if (got != wanted)
        std::printf("#   got errno %d, wanted %d\n", got, wanted);
}

// The errno of a call that returns -1 with errno set, or 0 when it succeeded; a descriptor it
// opened is closed again.
template <typename Call>
int errnoOf(Call call)
{
    // Cleared first so that an older error cannot be taken for this call's. A failure that leaves
    // errno at 0 is reported as -1, which matches no error constant.
    errno = 0;
    const int result = int(call());
    if (result < 0)
        return errno ? errno : -1;
    // Results 0 to 2 are left open: 0 is the success value of calls such as replaceFile, and 1 and
    // 2 would be standard descriptors.
    if (result > 2)
        _close(result);
    return 0;
}

// UTF-16 never needs more units than UTF-8 has bytes, so a buffer of text.size() is enough: "ä" is
// two bytes and becomes one unit. The returned length then cuts the rest off.
std::wstring wide(const std::string &text)
{
    std::wstring result(text.size(), L'\0');
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), result.data(), int(result.size()));
    result.resize(std::size_t(length));
    return result;
}

// One UTF-16 unit gives at most three UTF-8 bytes, and a surrogate pair gives four for its two
// units, so three times the length holds the result.
std::string utf8(const std::wstring &text)
{
    std::string result(text.size() * 3, '\0');
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), result.data(), int(result.size()),
                                           nullptr, nullptr);
    result.resize(std::size_t(length));
    return result;
}

// The test's own access by the long-name prefix, independent of the code under test.
std::wstring longName(const std::string &absolute)
{
    // Windows does not normalise a name behind this prefix, so slashes have to be turned here and
    // the name must be absolute without "." or ".." parts: "C:/a/b" becomes \\?\C:\a\b. In return
    // the MAX_PATH limit does not apply.
    std::wstring name = wide(absolute);
    for (auto &c : name) {
        if (c == L'/')
            c = L'\\';
    }
    return L"\\\\?\\" + name;
}

// Goes through the services under test. The name must be free, since createNewFile refuses an
// existing file; a test that wants the same name again has to remove or rename the old file first.
bool writeWhole(const std::string &path, const std::string &data, unsigned permissions = 0666)
{
    const int fd = createNewFile(path, permissions);
    if (fd < 0)
        return false;
    const bool written = writeFile(fd, data.data(), data.size()) == std::ptrdiff_t(data.size());
    const bool synced = syncFile(fd) == 0;
    // closeFile stands first in the condition so that the descriptor is closed even after a failed
    // or short write.
    return closeFile(fd) == 0 && written && synced;
}

// Failures come back as text in angle brackets, so a comparison with the wanted content fails and
// its diagnostic line names the reason.
std::string readWhole(const std::string &path)
{
    const int fd = openForReading(path);
    if (fd < 0)
        return "<" + systemErrorTextUtf8(errno) + ">";
    std::string data;
    char buffer[7]; // small, so that reads continue where the last one stopped
    std::ptrdiff_t got;
    // Ends on 0 at the end of the file or on a negative result. In the second case the bytes
    // gathered so far are dropped in favour of the error text.
    while ((got = readFile(fd, buffer, sizeof buffer)) > 0)
        data.append(buffer, std::size_t(got));
    closeFile(fd);
    return got < 0 ? "<read error>" : data;
}

// Hands on the error number that fileStatus returns, 0 for success; the status itself is
// discarded.
int statusError(const std::string &path, bool followLinks = true)
{
    FileStatus st;
    return fileStatus(path, st, followLinks);
}

// A failed query is turned into kind Other, so checks that expect Regular, Directory or Link fail
// without a separate error check. After a failure only kind is settled here.
FileStatus statusOf(const std::string &path, bool followLinks = true)
{
    FileStatus st;
    if (fileStatus(path, st, followLinks) != 0)
        st.kind = FileKind::Other;
    return st;
}

// Works depth first, because RemoveDirectoryW takes only an empty folder. Failures are not
// reported; main looks afterwards whether the top folder is gone. The name should carry the
// long-name prefix, as testLongNames builds paths beyond MAX_PATH.
void removeTree(const std::wstring &name)
{
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    // DeleteFileW refuses a file with the read-only attribute, which testReadOnly sets on some of
    // its files.
    SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    // A folder that is a reparse point is not entered: walking through a link would delete the
    // contents of its target. Such a link is removed itself in the branch below.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        WIN32_FIND_DATAW entry;
        const HANDLE find = FindFirstFileW((name + L"\\*").c_str(), &entry);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring part = entry.cFileName;
                if (part != L"." && part != L"..")
                    removeTree(name + L"\\" + part);
            } while (FindNextFileW(find, &entry));
            // The search handle has to be closed first, since an open one can keep the folder from
            // being removed.
            FindClose(find);
        }
        RemoveDirectoryW(name.c_str());
    } else if (!DeleteFileW(name.c_str())) {
        RemoveDirectoryW(name.c_str()); // a link to a folder
    }
}

std::string work; // the test's folder, absolute, with backslashes

// Needs work, which main sets before the first test. The child modes return before that and
// therefore must not build names with it.
std::string at(const std::string &name)
{
    return work + "\\" + name;
}

// Chooses how runSelf disturbs the child. BreakToOwnGroup reaches just the child's process group,
// while CtrlCToConsole goes to the whole console, this program included.
enum class Interrupt { None, BreakToOwnGroup, CtrlCToConsole };

// TRUE marks the event as handled, so the default handler, which would end this process, is not
// reached. runSelf installs it while Ctrl+C is being sent and removes it by the same pointer.
BOOL WINAPI ignoreConsoleEvent(DWORD)
{
    return TRUE;
}

// Runs this program again with arguments; returns its exit status (or -1) and its output. With
// an interruption, sends it once the child has written "ready"; delivered tells whether the
// system accepted it.
int runSelf(const std::wstring &arguments, std::string &output, Interrupt interrupt, bool &delivered)
{
    delivered = false;
    bool sent = false;
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The program's path is quoted because it may contain spaces; the caller does the same for its
    // own arguments.
    std::wstring commandLine = L"\"" + std::wstring(self) + L"\" " + arguments;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return -1;
    // Both ends were created inheritable, but the child is meant to get just the writing one.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    // Output and errors share one pipe, so the parent sees them in the order in which the child
    // wrote them.
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process{};
    // In a group of its own the child's process id is also the group id, which the Ctrl+Break
    // event is addressed to below. Ctrl+C cannot be limited to such a group, so the other mode
    // starts the child in the parent's group.
    const DWORD flags = interrupt == Interrupt::BreakToOwnGroup ? CREATE_NEW_PROCESS_GROUP : 0;
    // CreateProcessW may write into the command line, hence the modifiable buffer. Handles must be
    // inherited for the standard handles set above to reach the child.
    const BOOL started =
        CreateProcessW(self, commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr, &startup, &process);
    // The parent's copy has to go before reading starts. While it is open the pipe keeps a writer,
    // and the loop below would not end when the child does.
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return -1;
    }
    char buffer[256];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        output.append(buffer, got);
        // The whole output is searched, not just the last piece, because "ready\n" may arrive
        // split over two reads. sent keeps a later read from triggering a second event.
        if (interrupt != Interrupt::None && !sent && output.find("ready\n") != std::string::npos) {
            sent = true;
            if (interrupt == Interrupt::BreakToOwnGroup) {
                delivered = GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, process.dwProcessId);
            } else {
                // Every process on the console gets it, this one too.
                SetConsoleCtrlHandler(ignoreConsoleEvent, TRUE);
                delivered = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
            }
            if (!delivered) {
                std::printf("# GenerateConsoleCtrlEvent failed with error %lu\n", GetLastError());
                // Without the event the child would sleep out its 15 seconds; ending it closes the
                // pipe and lets the read loop finish.
                TerminateProcess(process.hProcess, 99);
            }
        }
    }
    CloseHandle(readEnd);
    DWORD status = DWORD(-1);
    // Reached once reading has stopped, so the child is normally about to exit. The limit of 20
    // seconds covers one that has closed its output but goes on running.
    if (WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 99);
    GetExitCodeProcess(process.hProcess, &status);
    if (interrupt == Interrupt::CtrlCToConsole) {
        Sleep(200); // our own copy of the event runs on a thread of its own
        SetConsoleCtrlHandler(ignoreConsoleEvent, FALSE);
    }
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return int(status);
}

// --- child modes -------------------------------------------------------------------------

std::wstring interruptMarker;
// Set together with interruptMarker before the cleanup is registered, and not changed afterwards,
// so deleteMarker can read both from another thread.
DWORD mainThread = 0;

// Leaves two traces for testInterruption: the marker file disappears, and the line in the pipe
// tells which kind of thread ran the cleanup. _write has no stdio buffer that could be lost when
// the process ends.
void deleteMarker()
{
    DeleteFileW(interruptMarker.c_str());
    const char *text = GetCurrentThreadId() != mainThread ? "cleanup on a thread of its own\n" : "cleanup on main\n";
    _write(1, text, unsigned(std::strlen(text)));
}

// The order matters: the variables first, since the cleanup uses them, then the registration, and
// "ready" last, because the parent sends the event as soon as it sees that word.
int interruptibleChild(const wchar_t *marker)
{
    mainThread = GetCurrentThreadId();
    interruptMarker = marker;
    endOnInterruption(deleteMarker);
    prepareStandardStreams();
    // Written past stdio, since a buffered "ready" would stay in this process while the parent
    // waits for it.
    _write(1, "ready\n", 6);
    // Bounds the wait for an event that has no effect. The child then prints "not interrupted" and
    // returns 0, which cannot match the output and status 130 that the parent expects.
    Sleep(15000);
    _write(1, "not interrupted\n", 16);
    return 0;
}

int printingChild()
{
    prepareStandardStreams();
    std::fputs("eins\nzwei\n", stdout);
    // Without the flush the line on stderr could overtake the buffered stdout text in the shared
    // pipe, and the parent compares the exact order.
    std::fflush(stdout);
    std::fputs("Läufer\n", stderr);
    return 0;
}

// --- the checks --------------------------------------------------------------------------

void testRoundTrip()
{
    // The first literal has 18 characters, so the length 19 takes in its terminating NUL as well.
    // With the NUL added next and the 7 bytes after it, the data is 27 bytes long and holds two
    // NULs in a row.
    const std::string data = std::string("Zeile 1\r\nZeile 2\n\x1a", 19) + std::string(1, '\0') + "\xff\r\rEnde";
    const std::string name = at("daten.bin");
    const int fd = createNewFile(name, 0666);
    // Descriptors 0 to 2 are the standard streams. errnoOf relies on the same bound when it closes
    // what a call has opened.
    check(fd > 2, "createNewFile gives a descriptor");
    // Starts with the inherit bit set, so that a failing GetHandleInformation makes the check fail
    // instead of passing by default.
    DWORD handleFlags = 1;
    GetHandleInformation(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &handleFlags);
    check((handleFlags & HANDLE_FLAG_INHERIT) == 0, "the new file's handle is not inherited");
    check(writeFile(fd, data.data(), data.size()) == std::ptrdiff_t(data.size()), "writeFile writes every byte");
    check(syncFile(fd) == 0, "syncFile succeeds");
    FileStatus byDescriptor;
    check(fileStatus(fd, byDescriptor) == 0 && byDescriptor.size == std::int64_t(data.size()),
          "fileStatus of the descriptor gives the size written");
    check(closeFile(fd) == 0, "closeFile succeeds");
    checkEqual(readWhole(name), data, "the bytes read back are those written (CR LF, Ctrl+Z and NUL kept)");
    const FileStatus st = statusOf(name);
    check(st.kind == FileKind::Regular && st.permissions == 0666 && st.size == std::int64_t(data.size()),
          "fileStatus: a regular file, 0666, its size");
    // Two ids that were never filled in could also be equal; the test for a non-zero index rules
    // that out.
    check(st.id == byDescriptor.id && st.id.index != 0, "fileStatus by name and by descriptor give the same id");

    checkErrno(errnoOf([&] { return createNewFile(name, 0666); }), EEXIST, "createNewFile on an existing file: EEXIST");
    checkEqual(readWhole(name), data, "a refused createNewFile leaves the file alone");
    checkErrno(errnoOf([&] { return createNewFile(work, 0666); }), EEXIST, "createNewFile on a folder: EEXIST");

    // Relative names with forward slashes go through the current folder.
    SetCurrentDirectoryW(wide(work).c_str());
    checkEqual(readWhole("./daten.bin"), data, "a relative name with a forward slash");
    checkEqual(readWhole("../" + lastPartOf(work) + "/daten.bin"), data, "a relative name with ..");

    // Writing opens without truncating or creating.
    check(writeWhole(at("zahlen.txt"), "12345"), "a second file is written");
    const int writer = openForWriting(at("zahlen.txt"));
    // "AB" over "12345" must give "AB345": truncating would leave "AB", appending "12345AB".
    check(writer >= 0 && writeFile(writer, "AB", 2) == 2 && closeFile(writer) == 0, "openForWriting and write");
    checkEqual(readWhole(at("zahlen.txt")), "AB345", "openForWriting neither truncates nor appends");
    checkErrno(errnoOf([&] { return openForWriting(at("fehlt.txt")); }), ENOENT,
               "openForWriting a missing file: ENOENT");
    // Looks at the name after the refused open above, as an implementation could report ENOENT and
    // still leave an empty file behind.
    check(statusError(at("fehlt.txt")) == ENOENT, "openForWriting does not create");
}

void testOpenErrors()
{
    struct Case {
        std::string name;
        int wanted;
        const char *what;
    };
    // A missing file and a missing folder on the way are different Windows errors, yet both have
    // to arrive as ENOENT. The folder must give EISDIR rather than an access error.
    const Case cases[] = {
        {at("fehlt.txt"), ENOENT, "a missing file"},
        {at("fehlt\\auch\\nicht.txt"), ENOENT, "a file in a missing folder"},
        {"", ENOENT, "an empty name"},
        {at("\xff\xfe.txt"), EINVAL, "a name that is not UTF-8"},
        {work, EISDIR, "a folder"},
    };
    for (const Case &c : cases)
        checkErrno(errnoOf([&] { return openForReading(c.name); }), c.wanted, std::string("openForReading ") + c.what);
    checkErrno(statusError(at("fehlt.txt")), ENOENT, "fileStatus of a missing file: ENOENT");
    checkErrno(statusError(at("fehlt\\x")), ENOENT, "fileStatus in a missing folder: ENOENT");
}

void testStatusKinds()
{
    const FileStatus folder = statusOf(work);
    check(folder.kind == FileKind::Directory && folder.permissions == 0777, "fileStatus of a folder: Directory, 0777");
    check(statusOf(work + "/").kind == FileKind::Directory, "fileStatus of a folder with a trailing slash");
    check(statusOf("C:\\").kind == FileKind::Directory, "fileStatus of C:\\");
    // Device names are recognised in either case and also behind a folder, so the check covers all
    // three spellings.
    std::vector<const char *> devices = {"NUL", "nul", "C:\\NUL"};
    // GetConsoleOutputCP returns 0 when the process has no console, and CON then has nothing to
    // refer to.
    if (GetConsoleOutputCP() != 0)
        devices.push_back("CON");
    else
        std::printf("skip - fileStatus of CON: no console attached\n");
    for (const char *device : devices) {
        FileStatus st;
        const int error = fileStatus(device, st);
        check(error == 0 && st.kind == FileKind::CharacterDevice,
              std::string("fileStatus of ") + device + ": CharacterDevice");
    }
    const int null = openForWriting("NUL");
    check(null >= 0 && writeFile(null, "weg", 3) == 3, "NUL can be opened and written");
    FileStatus nullStatus;
    // Asks through the open descriptor as well, since the kind must not depend on recognising the
    // name.
    check(null >= 0 && fileStatus(null, nullStatus) == 0 && nullStatus.kind == FileKind::CharacterDevice,
          "fileStatus of a descriptor on NUL: CharacterDevice");
    if (null >= 0)
        closeFile(null);
    checkEqual(readWhole("NUL"), "", "reading NUL gives nothing");
}

// The steps build on each other. After the first replaceFile, alt.txt holds "neu" and neu.txt is
// free to be written again. Refused moves onto existing targets are followed by a look at the
// files, as an error alone does not show that nothing was moved.
void testMoves()
{
    check(writeWhole(at("neu.txt"), "neu") && writeWhole(at("alt.txt"), "alt"), "two files to move");
    check(replaceFile(at("neu.txt").c_str(), at("alt.txt").c_str()) == 0, "replaceFile over an existing file");
    checkEqual(readWhole(at("alt.txt")), "neu", "the replaced file has the new content");
    checkErrno(statusError(at("neu.txt")), ENOENT, "the old name is gone");

    CreateDirectoryW(wide(at("ordner")).c_str(), nullptr);
    check(writeWhole(at("neu.txt"), "neu 2"), "a file to move onto a folder");
    checkErrno(errnoOf([&] { return replaceFile(at("neu.txt").c_str(), at("ordner").c_str()); }), EISDIR,
               "replaceFile onto a folder: EISDIR");
    checkEqual(readWhole(at("neu.txt")), "neu 2", "the source stays");
    checkErrno(errnoOf([&] { return replaceFile(at("fehlt.txt").c_str(), at("alt.txt").c_str()); }), ENOENT,
               "replaceFile of a missing file: ENOENT");

    checkErrno(errnoOf([&] { return renameNewFile(at("neu.txt"), at("alt.txt")); }), EEXIST,
               "renameNewFile onto an existing file: EEXIST");
    // Joining both contents with "|" lets one comparison cover both files, here "neu 2|neu".
    checkEqual(readWhole(at("neu.txt")) + "|" + readWhole(at("alt.txt")), "neu 2|neu",
               "both files unchanged after the refusal");
    check(renameNewFile(at("neu.txt"), at("frisch.txt")) == 0, "renameNewFile to a free name");
    checkEqual(readWhole(at("frisch.txt")), "neu 2", "the renamed file");
    checkErrno(statusError(at("neu.txt")), ENOENT, "the old name is gone after renameNewFile");

    // Makes a second hard link, not a copy: the two names must share a FileId, and removing one
    // later must leave the content reachable through the other.
    check(linkFile(at("frisch.txt"), at("zweiter Name.txt")) == 0, "linkFile");
    const FileStatus first = statusOf(at("frisch.txt"));
    const FileStatus second = statusOf(at("zweiter Name.txt"));
    const FileStatus other = statusOf(at("alt.txt"));
    check(first.id == second.id, "both names of a file have the same FileId");
    check(!(first.id == other.id), "a different file has a different FileId");
    checkErrno(errnoOf([&] { return linkFile(at("frisch.txt"), at("alt.txt")); }), EEXIST,
               "linkFile onto an existing name: EEXIST");

    check(removeFile(at("zweiter Name.txt")) == 0, "removeFile");
    checkErrno(statusError(at("zweiter Name.txt")), ENOENT, "the removed name is gone");
    checkEqual(readWhole(at("frisch.txt")), "neu 2", "the other name keeps the file");
    checkErrno(errnoOf([&] { return removeFile(at("fehlt.txt")); }), ENOENT, "removeFile of a missing file: ENOENT");
    checkErrno(errnoOf([&] { return removeFile(at("ordner")); }), EISDIR, "removeFile of a folder: EISDIR");
    checkErrno(errnoOf([&] { return openFolderForSync(work); }), ENOTSUP, "openFolderForSync: ENOTSUP");
}

void testReadOnly()
{
    const std::string name = at("schreibgeschützt.txt");
    check(writeWhole(name, "fest"), "a file to mark read-only");
    check(checkAccess(name, true) == 0 && checkAccess(name, false) == 0, "checkAccess of a writable file");
    // The attribute is set directly through Win32, so the checks below compare the services with a
    // state they did not produce themselves.
    SetFileAttributesW(longName(name).c_str(), FILE_ATTRIBUTE_READONLY);
    check(statusOf(name).permissions == 0444, "a read-only file: permissions 0444");
    checkErrno(checkAccess(name, true), EACCES, "checkAccess(write) of a read-only file: EACCES");
    checkErrno(checkAccess(name, false), 0, "checkAccess(read) of a read-only file: 0");
    checkErrno(errnoOf([&] { return removeFile(name); }), EACCES, "removeFile of a read-only file: EACCES");
    check(writeWhole(at("ersatz.txt"), "ersatz"), "a file to replace the read-only one");
    checkErrno(errnoOf([&] { return replaceFile(at("ersatz.txt").c_str(), name.c_str()); }), EACCES,
               "replaceFile onto a read-only file: EACCES");
    checkEqual(readWhole(name) + "|" + readWhole(at("ersatz.txt")), "fest|ersatz", "both files are unchanged");
    // Windows refuses to write a read-only file; Wine run by root does not.
    const HANDLE raw = CreateFileW(longName(name).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // The direct open tells whether this system enforces the attribute at all; the check of
    // openForWriting makes sense only if it does.
    if (raw != INVALID_HANDLE_VALUE) {
        CloseHandle(raw);
        std::printf("skip - openForWriting a read-only file: this system allows it (Wine run by root)\n");
    } else {
        checkErrno(errnoOf([&] { return openForWriting(name); }), EACCES, "openForWriting a read-only file: EACCES");
    }
    SetFileAttributesW(longName(name).c_str(), FILE_ATTRIBUTE_NORMAL);

    // The permissions restrict later opens, not the descriptor that createNewFile returns;
    // otherwise a file could not be filled and read-only from the start.
    check(writeWhole(at("ohne Schreibrecht.txt"), "trotzdem", 0444), "createNewFile with 0444 still writes");
    check(statusOf(at("ohne Schreibrecht.txt")).permissions == 0444, "createNewFile with 0444 marks it read-only");
    SetFileAttributesW(longName(at("ohne Schreibrecht.txt")).c_str(), FILE_ATTRIBUTE_NORMAL);

    checkErrno(checkAccess(work, true), 0, "checkAccess(write) of a folder: 0");
    checkErrno(checkAccess(work, false), 0, "checkAccess(read) of a folder: 0");
    checkErrno(checkAccess(at("fehlt.txt"), false), ENOENT, "checkAccess of a missing file: ENOENT");
    checkErrno(checkAccess("NUL", true), 0, "checkAccess(write) of NUL: 0");
}

void testUmlauts()
{
    const std::string name = "Läufer äöüß.txt";
    check(writeWhole(at(name), "Grüße"), "a file with umlauts in its name");
    checkEqual(readWhole(at(name)), "Grüße", "it reads back under the same name");
    bool listed = false;
    WIN32_FIND_DATAW entry;
    const HANDLE find = FindFirstFileW(longName(at("*")).c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        // Compares UTF-8 bytes exactly, so a name stored in another form, such as "a" plus a
        // combining mark for "ä", would not count as listed.
        do
            listed = listed || utf8(entry.cFileName) == name;
        while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    check(listed, "the folder's listing shows the name as given");
    // The same name spelled out in UTF-8 bytes, which does not depend on how the compiler reads
    // the umlauts in this source.
    check(statusOf(at("L\xc3\xa4ufer \xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f.txt")).kind == FileKind::Regular,
          "fileStatus finds it");
    checkEqual(lastPartOf(at(name)), name, "lastPartOf keeps the umlauts");
}

void testLongNames()
{
    std::string folder = work;
    for (const char letter : {'a', 'b', 'c'}) {
        // Each round adds 103 bytes: the slash, 100 letters and a two-byte "ä". Three rounds and
        // "/datei.txt" make 319 bytes on top of work. The slashes are deliberately mixed with the
        // backslashes in work.
        folder += "/" + std::string(100, letter) + "ä";
        // CreateDirectoryW makes one level at a time and needs the prefix for paths of this
        // length.
        CreateDirectoryW(longName(folder).c_str(), nullptr);
    }
    const std::string name = folder + "/datei.txt";
    const std::string fresh = folder + "/neu.txt";
    // size counts bytes, and an "ä" is two bytes but one UTF-16 unit, so the bound lies well above
    // the 260 that matter to Windows.
    check(name.size() > 300, "a name beyond 260 characters (" + std::to_string(name.size()) + ")");
    check(writeWhole(name, "tief"), "it is created and written");
    checkEqual(readWhole(name), "tief", "it reads back");
    check(writeWhole(fresh, "tiefer"), "a second long name is written");
    check(replaceFile(fresh.c_str(), name.c_str()) == 0, "replaceFile with long names");
    checkEqual(readWhole(name), "tiefer", "the long-named file has the new content");
    check(statusOf(folder).kind == FileKind::Directory, "fileStatus of the long-named folder");
    check(removeFile(name) == 0, "removeFile with a long name");
    checkErrno(statusError(name), ENOENT, "the long-named file is gone");

    checkErrno(checkNewName(at(std::string(255, 'x'))), 0, "checkNewName: 255 characters fit");
    checkErrno(checkNewName(at(std::string(256, 'x'))), ENAMETOOLONG, "checkNewName: 256 characters are too long");
    // 255 times "ä" is 510 bytes but just 255 UTF-16 units, so a limit counted in bytes would
    // wrongly refuse it.
    std::string umlauts;
    for (int i = 0; i < 255; ++i)
        umlauts += "ä";
    checkErrno(checkNewName(at(umlauts)), 0, "checkNewName counts UTF-16 units, not bytes");
    std::string deep = work;
    // Adds 201 bytes per round. The parts stay under the limit of 255 for a single name, so only
    // the total length can lead to the refusal.
    while (deep.size() < 32100)
        deep += "\\" + std::string(200, 'y');
    checkErrno(checkNewName(deep), ENAMETOOLONG, "checkNewName: a path beyond 32,000 characters");
}

// Works on strings alone; none of these paths has to exist.
void testPathParts()
{
    struct Case {
        const char *path, *folder, *last;
    };
    // The root keeps its separator: the folder of "C:\a" is "C:\", because "C:" alone means the
    // current folder on that drive. A trailing separator is ignored, a double one counts as one,
    // and "C:x" splits after the colon.
    const Case cases[] = {
        {"C:\\a\\b", "C:\\a", "b"},
        {"C:/a/b", "C:/a", "b"},
        {"C:\\a", "C:\\", "a"},
        {"C:\\a\\", "C:\\", "a"},
        {"\\\\server\\share\\x", "\\\\server\\share", "x"},
        {"//server/share/x/y", "//server/share/x", "y"},
        {"a", ".", "a"},
        {"a\\b", "a", "b"},
        {"a//b", "a", "b"},
        {"/a", "/", "a"},
        {"C:x", "C:", "x"},
        {"\\\\?\\C:\\a\\b", "\\\\?\\C:\\a", "b"},
        {"\\\\?\\C:\\a", "\\\\?\\C:\\", "a"},
    };
    for (const Case &c : cases) {
        checkEqual(folderOf(c.path), c.folder, std::string("folderOf ") + c.path);
        checkEqual(lastPartOf(c.path), c.last, std::string("lastPartOf ") + c.path);
    }
    struct Join {
        const char *folder, *name, *joined;
    };
    // No second separator is added after an existing one, "/" included. Nothing is put after a
    // bare "C:" either, since "C:\b" would be a different place from "C:b".
    const Join joins[] = {
        {"C:\\a", "b", "C:\\a\\b"}, {"C:\\", "b", "C:\\b"}, {"C:/a/", "b", "C:/a/b"},
        {"C:", "b", "C:b"},         {".", "b", ".\\b"},     {"\\\\server\\share", "x", "\\\\server\\share\\x"},
    };
    for (const Join &j : joins)
        checkEqual(joinPath(j.folder, j.name), j.joined, std::string("joinPath ") + j.folder + " + " + j.name);
}

// The wording is compared in full, so a changed text must be changed here too. An unknown number
// has to appear in its text.
void testErrorTexts()
{
    checkEqual(systemErrorTextUtf8(ENOENT), "Datei oder Verzeichnis nicht gefunden", "the text of ENOENT");
    checkEqual(systemErrorTextUtf8(ENOSPC), "Auf dem Gerät ist kein Speicherplatz mehr verfügbar",
               "the text of ENOSPC");
    checkEqual(systemErrorTextUtf8(EPIPE), "Datenübergabe unterbrochen (broken pipe)", "the text of EPIPE");
    checkEqual(systemErrorTextUtf8(999), "Unbekannter Fehler 999", "the text of an unknown number");
}

void testClosedPipe()
{
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    check(CreatePipe(&readEnd, &writeEnd, nullptr, 0), "a pipe");
    // With the only reader gone, the write below has to fail instead of filling the pipe's buffer.
    CloseHandle(readEnd);
    // From here on the descriptor owns writeEnd, and _close releases both; a CloseHandle in
    // addition would close the handle twice.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(writeEnd), _O_WRONLY | _O_BINARY);
    errno = 0;
    const std::ptrdiff_t written = writeFile(fd, "x", 1);
    // Saved before check prints, because the output could change errno.
    const int error = errno;
    check(written == -1, "writing to a pipe without reader fails");
    checkErrno(error, EPIPE, "... with EPIPE");
    _close(fd);
}

void testErrorCapture()
{
    // Descriptor 2 goes to a file of ours, so that its return can be seen.
    const int original = _dup(2);
    // The C runtime's descriptor 2 and the Win32 standard handle are separate settings. Both are
    // saved here, redirected, and put back at the end.
    const HANDLE originalHandle = GetStdHandle(STD_ERROR_HANDLE);
    const std::string before = at("vorher.txt");
    const int file = createNewFile(before, 0666);
    // Descriptor 2 becomes a second reference to the file, so closing the first one leaves it
    // open.
    _dup2(file, 2);
    closeFile(file);
    SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(2)));
    _write(2, "vorher\n", 7);

    std::string captured;
    {
        StandardErrorCapture capture;
        // The three writes take three routes: stdio, the descriptor, and the Win32 handle. A
        // capture that redirects only one level would miss some of the lines.
        std::fprintf(stderr, "eins %d\n", 1);
        _write(2, "zwei\n", 5);
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), "drei\n", 5, &written, nullptr);
        captured = capture.release();
        checkEqual(capture.release(), "", "a second release returns nothing");
    }
    checkEqual(captured, "eins 1\nzwei\ndrei\n", "fprintf, _write and the Win32 handle are captured");
    _write(2, "nachher\n", 8);
    // Compares with the handle that descriptor 2 has now, not with an earlier value, as restoring
    // a descriptor can give it a new handle.
    check(GetStdHandle(STD_ERROR_HANDLE) == reinterpret_cast<HANDLE>(_get_osfhandle(2)),
          "the Win32 standard error handle is descriptor 2's again");
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), "danach\n", 7, &written, nullptr);

    // Descriptor 2 closed: it is closed again afterwards.
    _close(2);
    {
        StandardErrorCapture capture;
        std::fprintf(stderr, "ohne\n");
        checkEqual(capture.release(), "ohne\n", "capture while descriptor 2 was closed");
    }
    // _get_osfhandle gives -1 for a descriptor that is not open.
    check(_get_osfhandle(2) == -1, "descriptor 2 is closed again");

    _dup2(original, 2);
    _close(original);
    SetStdHandle(STD_ERROR_HANDLE, originalHandle);
    // Read after descriptor 2 has left the file. The captured lines must be absent, and "danach"
    // proves that the Win32 handle works again too.
    checkEqual(readWhole(before), "vorher\nnachher\ndanach\n",
               "descriptor 2 and the Win32 handle write to the old file again");
}

std::string formatted(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

// _snprintf belongs to the Microsoft C runtime, while std::snprintf may be MinGW's own
// implementation. Both take the decimal point from the locale, so the tests look at both.
std::string formattedByRuntime(double value)
{
    char buffer[32];
    _snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

void testThreadLocale()
{
    const char *german = nullptr;
    // C runtimes differ in the locale names they accept. A refused name returns null and changes
    // nothing, so the first accepted one stays in force.
    for (const char *name : {"German", "de-DE", "German_Germany.1252"}) {
        if (std::setlocale(LC_NUMERIC, name)) {
            german = name;
            break;
        }
    }
    check(german != nullptr, "a German locale can be set");
    if (!german)
        return;
    // Copied into a string, because later setlocale calls may overwrite the buffer that the
    // pointer refers to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    checkEqual(formatted(19.5) + " " + formattedByRuntime(19.5), "19,5 19,5", "German: a decimal comma");
    std::string inside, otherThread;
    {
        ThreadCLocale c;
        inside = formatted(19.5) + " " + formattedByRuntime(19.5);
        // Joined before the block ends, so the other thread formats while ThreadCLocale is in
        // force here, and its result is complete before it is compared.
        std::thread other([&] { otherThread = formatted(19.5) + " " + formattedByRuntime(19.5); });
        other.join();
    }
    checkEqual(inside, "19.5 19.5", "inside ThreadCLocale: a decimal point");
    int threadMode = 0;
    // Asked on a thread of its own, because the call also switches the mode of the thread that
    // makes it. A result of -1 means the runtime cannot do it.
    std::thread probe([&] { threadMode = _configthreadlocale(_ENABLE_PER_THREAD_LOCALE); });
    probe.join();
    if (threadMode == -1)
        std::printf("skip - another thread keeps its locale: this C runtime has no per-thread locales\n");
    else
        checkEqual(otherThread, "19,5 19,5", "another thread keeps the comma meanwhile");
    {
        ThreadCLocale outer;
        {
            ThreadCLocale inner;
        }
        // Formatted after inner has ended but while outer lives: the end of the inner one must not
        // bring the comma back early.
        inside = formatted(19.5);
    }
    checkEqual(inside + " " + formatted(19.5), "19.5 19,5", "nested: C until the outer one ends");
    checkEqual(formatted(19.5) + " " + formattedByRuntime(19.5), "19,5 19,5", "afterwards the comma again");
    checkEqual(std::setlocale(LC_ALL, nullptr), previous, "afterwards the previous locale");
    // Puts all categories back to "C", so the later tests do not run under the German number
    // format.
    std::setlocale(LC_ALL, "C");
}

void testStandardStreams()
{
    std::string output;
    bool delivered = false;
    // The code page belongs to the console, not to a process, so a change made by the child would
    // outlive it and show here.
    const UINT codePage = GetConsoleOutputCP();
    const int status = runSelf(L"--print", output, Interrupt::None, delivered);
    // The exit status is put in front of the output, so one comparison covers both.
    checkEqual(std::to_string(status) + " " + output, "0 eins\nzwei\nLäufer\n",
               "prepareStandardStreams: LF stays LF, UTF-8 passes");
    check(GetConsoleOutputCP() == codePage, "the console's code page is the old one after the child ended");
    // Reads as an implication: if isTerminal says yes, stdout must at least be a character device.
    // Whether the run has a terminal is left open.
    check(!isTerminal(stdout) || GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR,
          "isTerminal(stdout) is false when stdout is no character device");
    if (GetConsoleOutputCP() != 0) {
        // Opened as a console's standard handles are, for reading and writing: the console's
        // mode needs read access.
        std::FILE *console = std::fopen("CONOUT$", "r+");
        check(console && isTerminal(console), "isTerminal of the console is true");
        if (console)
            std::fclose(console);
    } else {
        std::printf("skip - isTerminal of the console: no console attached\n");
    }
    std::FILE *null = std::fopen("NUL", "w");
    // _isatty reports any character device, and NUL is one, so isTerminal has to look further than
    // that.
    check(null && _isatty(_fileno(null)) && !isTerminal(null), "isTerminal(NUL) is false although _isatty says yes");
    if (null)
        std::fclose(null);
}

void testInterruption()
{
    struct Case {
        Interrupt interrupt;
        const char *what;
    };
    const Case cases[] = {
        {Interrupt::BreakToOwnGroup, "Ctrl+Break to the child's own process group"},
        {Interrupt::CtrlCToConsole, "Ctrl+C to the whole console"},
    };
    for (const Case &c : cases) {
        // Both rounds use the same name, so the file must be gone after each: the child deletes
        // it, or the skip branch below does. Otherwise writeWhole would be refused in the second
        // round.
        const std::string marker = at("marker.txt");
        check(writeWhole(marker, "x"), std::string("a marker file for ") + c.what);
        std::string output;
        bool delivered = false;
        const int status = runSelf(L"--interruptible \"" + longName(marker) + L"\"", output, c.interrupt, delivered);
        if (!delivered) {
            std::printf("skip - endOnInterruption, %s: the event could not be sent (child status %d, output \"%s\")\n",
                        c.what, status, shown(output).c_str());
            removeFile(marker);
            continue;
        }
        // 130 is the customary status after an interruption, 128 plus 2 for SIGINT. The exact
        // output also shows that the child did not sleep to the end and that the cleanup ran once.
        checkEqual(std::to_string(status) + " " + output, "130 ready\ncleanup on a thread of its own\n",
                   std::string("endOnInterruption, ") + c.what + ": cleanup on its own thread, then status 130");
        checkErrno(statusError(marker), ENOENT, std::string("endOnInterruption, ") + c.what + ": marker removed");
    }
}

void testLinks()
{
    const std::string target = at("ziel.txt");
    const std::string link = at("verweis.txt");
    check(writeWhole(target, "Ziel"), "a link target");
    std::string text;
    checkErrno(readLink(target, text), EINVAL, "readLink of a regular file: EINVAL");
    checkErrno(readLink(at("fehlt.txt"), text), ENOENT, "readLink of a missing file: ENOENT");
    // Without developer mode or the privilege Windows refuses; Wine 8 says yes and makes nothing.
    const BOOL made = CreateSymbolicLinkW(longName(link).c_str(), L"ziel.txt", 0x2 /* unprivileged */);
    // Fetched at once, because the GetFileAttributesW call in the condition below may replace the
    // last error.
    const DWORD error = GetLastError();
    if (!made || GetFileAttributesW(longName(link).c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::printf("skip - symbolic links: none could be made (CreateSymbolicLinkW %s, error %lu)\n",
                    made ? "claimed success" : "failed", error);
        return;
    }
    // The link's text is the bare name "ziel.txt", which is resolved from the link's own folder.
    // Following it must therefore give the target's id, and not following it the kind Link.
    check(statusOf(link, false).kind == FileKind::Link, "fileStatus without following: Link");
    check(statusOf(link).kind == FileKind::Regular && statusOf(link).id == statusOf(target).id,
          "fileStatus following the link: the target");
    checkErrno(readLink(link, text), 0, "readLink of a link");
    checkEqual(text, "ziel.txt", "readLink gives the link's text");
}

} // namespace

int main(int argc, char **argv)
{
    // The child modes are handled before the test folder is made, so a child neither creates one
    // nor runs the tests.
    if (argc == 3 && std::strcmp(argv[1], "--interruptible") == 0) {
        int count = 0;
        // argv has been converted to the ANSI code page, which may not hold every character of the
        // marker's path; the wide command line keeps them. Index 2 is the same argument as in
        // argv.
        wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
        return interruptibleChild(arguments[2]);
    }
    if (argc == 2 && std::strcmp(argv[1], "--print") == 0)
        return printingChild();

    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    // GetTempPathW ends its result with a backslash, so the name can follow directly. The process
    // id separates runs that overlap, and the "ä" puts a non-ASCII character into each path below
    // the folder.
    work = utf8(temp) + "platform-test-" + std::to_string(GetCurrentProcessId()) + "-ä";
    if (!CreateDirectoryW(longName(work).c_str(), nullptr)) {
        std::printf("not ok - the test folder %s cannot be made\n", work.c_str());
        return 1;
    }

    // The tests share one folder. File names must not collide between them, as createNewFile
    // refuses existing files, and "fehlt.txt" has to stay missing throughout. This first test also
    // makes the folder the current one.
    testRoundTrip();
    testOpenErrors();
    testStatusKinds();
    testMoves();
    testReadOnly();
    testUmlauts();
    testLongNames();
    testPathParts();
    testErrorTexts();
    testClosedPipe();
    testErrorCapture();
    testThreadLocale();
    testStandardStreams();
    testLinks();
    testInterruption();

    // Windows does not remove a folder that is a process's current one, so the program steps out
    // of it first.
    SetCurrentDirectoryW(temp);
    removeTree(longName(work));
    // removeTree keeps silent about failures, so this check is what reveals leftovers, such as a
    // file that a test still holds open. It comes before the verdict and counts towards it.
    check(GetFileAttributesW(longName(work).c_str()) == INVALID_FILE_ATTRIBUTES, "the test folder is removed");
    std::printf("%s\n", failures ? "FAILED" : "PASSED");
    return failures ? 1 : 0;
}
