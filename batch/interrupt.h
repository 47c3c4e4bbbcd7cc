#pragma once

namespace batch {

// Makes SIGTERM, SIGINT and SIGHUP (on Windows Ctrl+C, Ctrl+Break and closing the console) end
// the program cleanly: its temporary files are removed (output/tempfiles.h) and it exits with
// 128 + the signal's number (130 on Windows), leaving the previous outputs as they were. A
// closed standard output is a write error (EPIPE) that the run reports like any other. Call
// first in main(), before any other thread exists.
void InstallInterruptHandling();

} // namespace batch
