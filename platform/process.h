#pragma once

#include <cstdio>
#include <string>

// What a command-line program needs of its process, the same on every system.
namespace platform {

// Makes a request to stop from outside (SIGTERM, SIGINT, SIGHUP; on Windows Ctrl+C, Ctrl+Break
// and closing the console window) run cleanup as ordinary code on a thread of its own, then end
// the program at once, nothing flushed or destroyed, with exit status 128 + the signal's number
// (130 on Windows). A closed pipe becomes a write error (EPIPE) rather than the end. Call first
// in main(), before any other thread exists.
void endOnInterruption(void (*cleanup)());

// Standard output and error carry bytes as they are (no LF to CR LF on Windows), and a console
// shows them as UTF-8.
void prepareStandardStreams();

// Whether stream is a terminal (a console window on Windows).
bool isTerminal(std::FILE *stream);

// While one exists, what is written to descriptor 2 goes to memory instead; release() puts
// descriptor 2 back and returns it. When the redirection cannot be set up nothing changes and
// release() returns nothing. One at a time per process.
class StandardErrorCapture {
public:
    StandardErrorCapture();
    ~StandardErrorCapture();
    StandardErrorCapture(const StandardErrorCapture &) = delete;
    StandardErrorCapture &operator=(const StandardErrorCapture &) = delete;
    std::string release();

private:
    bool wasOpen_ = true;
    int sink_ = -1;
    int saved_ = -1;
    void *extra_ = nullptr; // a system's own bookkeeping
};

// The calling thread formats numbers in the C locale while one exists (printf's numbers with a
// point); its other categories and other threads keep theirs.
class ThreadCLocale {
public:
    ThreadCLocale();
    ~ThreadCLocale();
    ThreadCLocale(const ThreadCLocale &) = delete;
    ThreadCLocale &operator=(const ThreadCLocale &) = delete;

private:
    void *c_ = nullptr;
    void *previous_ = nullptr;
    int previousMode_ = 0;
};

} // namespace platform
