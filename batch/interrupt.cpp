#include "batch/interrupt.h"

#include "output/tempfiles.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace batch {

// The signals are blocked in every thread and taken by sigwait() on a thread of their own,
// rather than by a handler: the clean-up then runs as ordinary code, may take the lock that a
// commit holds (so it waits until the targets are all new or all old) and needs no
// async-signal-safe copy of the temporary names.
void InstallInterruptHandling()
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
        std::thread([stops] {
            int signal = 0;
            while (sigwait(&stops, &signal) != 0) {
            }
            output::RemoveTempFiles();
            // Nothing of the interrupted run may be flushed or destroyed on the way out.
            ::_exit(128 + signal);
        }).detach();
    } catch (const std::system_error &) {
        // Without the thread nobody would take the signals: they keep their default action.
        pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
    }
}

} // namespace batch
