#include "platform/process.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <string>

namespace platform {

namespace {

void (*interruptionCleanup)() = nullptr;
std::atomic<bool> interrupted{false};

// Windows calls this on a thread of its own, so the cleanup may take locks like any code.
BOOL WINAPI onConsoleEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        break;
    default:
        return FALSE;
    }
    if (interrupted.exchange(true)) {
        // The first request is being served; ending here would cut its cleanup short.
        Sleep(INFINITE);
    }
    if (interruptionCleanup)
        interruptionCleanup();
    // At once: no atexit handlers, no destructors, no flushing, as after a fatal signal.
    TerminateProcess(GetCurrentProcess(), 130);
    return TRUE;
}

UINT originalOutputCodePage = 0;
UINT originalInputCodePage = 0;

// The console's code pages belong to the console, not to us; cmd.exe would keep UTF-8
// after we end.
void restoreConsoleCodePages()
{
    if (originalOutputCodePage)
        SetConsoleOutputCP(originalOutputCodePage);
    if (originalInputCodePage)
        SetConsoleCP(originalInputCodePage);
}

HANDLE handleOf(int fd)
{
    if (fd < 0)
        return INVALID_HANDLE_VALUE;
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

bool isOpen(int fd)
{
    const HANDLE h = handleOf(fd);
    // A program without a console may get -2 for its standard handles.
    return h != INVALID_HANDLE_VALUE && h != reinterpret_cast<HANDLE>(-2);
}

// A file in the temporary folder that vanishes with its last handle.
int temporaryDescriptor()
{
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH)
        return -1;
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        wchar_t name[MAX_PATH + 64];
        std::swprintf(name, sizeof name / sizeof name[0], L"%lsstderr-%lu-%lu-%u.tmp", folder, GetCurrentProcessId(),
                      GetTickCount(), attempt);
        const HANDLE h =
            CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS)
                continue;
            return -1;
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY | _O_RDWR);
        if (fd < 0)
            CloseHandle(h);
        return fd;
    }
    return -1;
}

} // namespace

void endOnInterruption(void (*cleanup)())
{
    interruptionCleanup = cleanup;
    // A closed pipe is a write error on Windows anyway; there is no SIGPIPE to ignore. A Ctrl+C
    // that our parent chose to ignore (CREATE_NEW_PROCESS_GROUP) stays ignored, as SIG_IGN does.
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void prepareStandardStreams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (isOpen(fd))
            _setmode(fd, _O_BINARY);
    }
    const UINT output = GetConsoleOutputCP();
    const UINT input = GetConsoleCP();
    if (output == 0) // no console attached
        return;
    if (output != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
        originalOutputCodePage = output;
    if (input != CP_UTF8 && SetConsoleCP(CP_UTF8))
        originalInputCodePage = input;
    if (originalOutputCodePage || originalInputCodePage)
        std::atexit(restoreConsoleCodePages);
}

bool isTerminal(std::FILE *stream)
{
    // _isatty says yes to every character device, NUL included; only a console has a mode.
    DWORD mode = 0;
    const HANDLE h = handleOf(_fileno(stream));
    return h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

namespace {
// What the Win32 standard error handle was, so that release() can put it back.
struct StandardHandle {
    HANDLE handle;
    bool followsDescriptor; // it was descriptor 2's own handle, which the redirection closes
};
} // namespace

StandardErrorCapture::StandardErrorCapture()
{
    std::fflush(stderr);
    wasOpen_ = isOpen(2);
    const HANDLE standard = GetStdHandle(STD_ERROR_HANDLE);
    const bool followsDescriptor = wasOpen_ && standard == handleOf(2);
    if (wasOpen_) {
        saved_ = _dup(2);
        if (saved_ < 0)
            return;
    }
    sink_ = temporaryDescriptor();
    if (sink_ == 2) {
        // Descriptor 2 was free and the sink took it: it stays there, read through a second one.
        sink_ = _dup(2);
        if (sink_ < 0)
            _close(2);
    } else if (sink_ >= 0 && _dup2(sink_, 2) != 0) {
        _close(sink_);
        sink_ = -1;
    }
    if (sink_ < 0) {
        if (saved_ >= 0)
            _close(saved_);
        saved_ = -1;
        return;
    }
    // Code that writes to the Win32 handle instead of the descriptor is caught as well.
    extra_ = new StandardHandle{standard, followsDescriptor};
    SetStdHandle(STD_ERROR_HANDLE, handleOf(2));
}

StandardErrorCapture::~StandardErrorCapture()
{
    release();
}

std::string StandardErrorCapture::release()
{
    if (sink_ < 0)
        return {};
    std::fflush(stderr);
    if (wasOpen_) {
        _dup2(saved_, 2);
        _close(saved_);
    } else {
        _close(2);
    }
    saved_ = -1;
    const auto *standard = static_cast<StandardHandle *>(extra_);
    // Descriptor 2's old handle was closed with the redirection; its successor takes its place.
    SetStdHandle(STD_ERROR_HANDLE, standard->followsDescriptor ? handleOf(2) : standard->handle);
    delete standard;
    extra_ = nullptr;

    std::string text;
    if (_lseeki64(sink_, 0, SEEK_SET) == 0) {
        char buffer[4096];
        int got;
        while ((got = _read(sink_, buffer, sizeof buffer)) > 0)
            text.append(buffer, std::size_t(got));
    }
    _close(sink_);
    sink_ = -1;
    return text;
}

namespace {
// msvcrt.dll has no per-thread locales (MinGW-w64's _configthreadlocale says -1 there). The C
// locale is then set for the whole process while any thread needs it, and the locale before
// the first such thread is restored after the last.
std::mutex processLocaleMutex;
int processLocaleUsers = 0;
std::string processLocaleBefore;
} // namespace

ThreadCLocale::ThreadCLocale()
{
    previousMode_ = _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
    if (previousMode_ == -1) {
        const std::lock_guard lock(processLocaleMutex);
        if (processLocaleUsers++ == 0) {
            const char *current = std::setlocale(LC_ALL, nullptr);
            processLocaleBefore = current ? current : "C";
            if (processLocaleBefore != "C")
                std::setlocale(LC_ALL, "C");
        }
        return;
    }
    if (const char *current = std::setlocale(LC_ALL, nullptr)) {
        const std::size_t size = std::strlen(current) + 1;
        if (auto *copy = static_cast<char *>(std::malloc(size))) {
            std::memcpy(copy, current, size);
            previous_ = copy;
        }
    }
    std::setlocale(LC_ALL, "C");
}

ThreadCLocale::~ThreadCLocale()
{
    if (previousMode_ == -1) {
        const std::lock_guard lock(processLocaleMutex);
        if (--processLocaleUsers == 0 && processLocaleBefore != "C")
            std::setlocale(LC_ALL, processLocaleBefore.c_str());
        return;
    }
    // The thread's own copy first: with the previous mode global it is dropped anyway, with
    // the previous mode per-thread it is what the thread had.
    if (previous_) {
        std::setlocale(LC_ALL, static_cast<const char *>(previous_));
        std::free(previous_);
    }
    _configthreadlocale(previousMode_);
}

} // namespace platform
