#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <locale.h>
#include <pthread.h>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace platform {

// The signals are blocked in every thread and taken by sigwait() on a thread of their own,
// rather than by a handler: the clean-up then runs as ordinary code, may take the lock that a
// commit holds (so it waits until the targets are all new or all old) and needs no
// async-signal-safe copy of the temporary names.
void endOnInterruption(void (*cleanup)())
{
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGHUP);
    // Threads started later (the import's, Qt's) inherit the mask.
    if (pthread_sigmask(SIG_BLOCK, &stops, nullptr) != 0)
        return; // the signals keep their default action: the program ends, temporary files stay
    try {
        std::thread([stops, cleanup] {
            int signal = 0;
            while (sigwait(&stops, &signal) != 0) {
            }
            cleanup();
            // Nothing of the interrupted run may be flushed or destroyed on the way out.
            ::_exit(128 + signal);
        }).detach();
    } catch (const std::system_error &) {
        // Without the thread nobody would take the signals: they keep their default action.
        pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
    }
}

void prepareStandardStreams()
{}

bool isTerminal(std::FILE *stream)
{
    return ::isatty(::fileno(stream)) == 1;
}

StandardErrorCapture::StandardErrorCapture()
{
    wasOpen_ = fcntl(STDERR_FILENO, F_GETFD) != -1;
    std::fflush(stderr);
    // Descriptor 2 itself when that was closed.
    sink_ = memfd_create("stderr", MFD_CLOEXEC);
    if (sink_ < 0)
        return;
    if (wasOpen_)
        saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if ((wasOpen_ && saved_ < 0) || (sink_ != STDERR_FILENO && dup2(sink_, STDERR_FILENO) < 0)) {
        if (saved_ >= 0)
            close(saved_);
        close(sink_);
        sink_ = -1;
    }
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
    std::string bytes;
    char buffer[4096];
    off_t offset = 0;
    for (;;) {
        const ssize_t n = pread(sink_, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, std::size_t(n));
        offset += n;
    }
    if (wasOpen_) {
        // Should the restore fail, descriptor 2 stays on the memory file rather than closed.
        if (dup2(saved_, STDERR_FILENO) >= 0)
            close(sink_);
        close(saved_);
    } else {
        close(STDERR_FILENO);
        if (sink_ != STDERR_FILENO)
            close(sink_);
    }
    sink_ = -1;
    saved_ = -1;
    return bytes;
}

ThreadCLocale::ThreadCLocale()
{
    // Only the numbers: messages built meanwhile keep the user's language.
    const locale_t base = duplocale(uselocale(locale_t(nullptr)));
    if (base == locale_t(nullptr))
        return;
    c_ = newlocale(LC_NUMERIC_MASK, "C", base);
    if (c_ == nullptr) {
        freelocale(base);
        return;
    }
    previous_ = uselocale(locale_t(c_));
}

ThreadCLocale::~ThreadCLocale()
{
    if (c_ == nullptr)
        return;
    uselocale(locale_t(previous_));
    freelocale(locale_t(c_));
}

} // namespace platform
