#include "output/tempfiles.h"

#include "platform/files.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace output {

namespace {

struct Registry {
    std::mutex replacing; // taken before `notes` whenever both are held
    std::mutex notes;
    std::vector<std::string> paths;
};

// Never destroyed: an interruption may clean up on another thread while the program's
// static objects are being destroyed after main() returned.
Registry &registry()
{
    static Registry *const instance = new Registry;
    return *instance;
}

} // namespace

std::string RandomTempName(const std::string &folder)
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = platform::joinPath(folder, ".sponsorenlauf-");
    for (int k = 0; k < 6; ++k)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return name;
}

int CreateTempFile(const std::string &folder, unsigned mode, std::string &path)
{
    Registry &r = registry();
    // Created and noted under one lock, so a clean-up never misses a file nor removes a name
    // that belongs to someone else.
    const std::lock_guard lock(r.notes);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = RandomTempName(folder);
        const int fd = platform::createNewFile(candidate, mode);
        if (fd >= 0) {
            r.paths.push_back(candidate);
            path = std::move(candidate);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

void NoteTempFile(const std::string &path)
{
    Registry &r = registry();
    const std::lock_guard lock(r.notes);
    r.paths.push_back(path);
}

void ForgetTempFile(const std::string &path)
{
    Registry &r = registry();
    const std::lock_guard lock(r.notes);
    const auto it = std::find(r.paths.begin(), r.paths.end(), path);
    if (it != r.paths.end())
        r.paths.erase(it);
}

std::unique_lock<std::mutex> HoldOffInterruption()
{
    return std::unique_lock(registry().replacing);
}

void RemoveTempFiles()
{
    Registry &r = registry();
    const std::lock_guard replacing(r.replacing);
    const std::lock_guard notes(r.notes);
    for (const std::string &path : r.paths)
        platform::removeFile(path); // best effort: the program is ending
}

} // namespace output
