#pragma once

#include <mutex>
#include <string>

namespace output {

// Temporary files of staged saves. Every one is noted from its creation until it is renamed
// over its target or removed, so that a program ended from outside can remove them first
// (RemoveTempFiles). All functions are safe to call from any thread.

// Creates a new file with a hidden random name in folder (".sponsorenlauf-XXXXXX"), open for
// writing, with `mode` as open(2) takes it (umask and default ACL applied), and notes it.
// Returns the descriptor and sets path, or returns -1 with errno set.
int CreateTempFile(const std::string &folder, unsigned mode, std::string &path);

// A hidden random name in folder of the same form, for a backup made by link(2) or rename(2);
// the caller tries again when it is taken. Backups are not noted: they live only while targets
// are replaced (HoldOffInterruption).
std::string RandomTempName(const std::string &folder);

// Notes a temporary file made elsewhere (an event file being written by SQLite), so that an
// interruption removes it too.
void NoteTempFile(const std::string &path);

// Ends the note of a file that was renamed or removed.
void ForgetTempFile(const std::string &path);

// Held while several targets are replaced one after the other: RemoveTempFiles waits for it,
// so an interruption sees the targets all old or all new, never some of each.
std::unique_lock<std::mutex> HoldOffInterruption();

// For a program about to end on a signal: waits for a running replacement to finish, then
// removes every noted file. The files stay noted (the program ends anyway).
void RemoveTempFiles();

} // namespace output
