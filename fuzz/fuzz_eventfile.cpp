// Arbitrary bytes opened as an event file.
//
// Input: the file, byte for byte. Opening it, for reading and for a window, either succeeds or
// raises platform::AppError; what opens must read whole, hold a valid code and take a change.
#include "event/eventfile.h"
#include "platform/errors.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// One file per process, in the temporary folder: SQLite needs a path, and looks beside it for
// a journal.
const QString &scratchPath()
{
    static const QString path = QStringLiteral("/tmp/fuzz_eventfile_%1.sponsorenlauf").arg(QString::number(::getpid()));
    return path;
}

void removeScratch()
{
    QFile::remove(scratchPath());
    QFile::remove(scratchPath() + QStringLiteral("-journal"));
}

bool writeScratch(const uint8_t *data, size_t size)
{
    removeScratch();
    QFile f(scratchPath());
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && f.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size) && f.flush();
}

void check(event::EventFile &file)
{
    require(event::IsValidEventCode(file.code()));
    const event::EventContents contents = file.read(true);
    require(contents.code == file.code());
    for (const event::StoredFile &lapFile : contents.lapFiles)
        require(file.lapFileBytes(lapFile.id) == lapFile.bytes);
    for (const event::NumberedSponsor &sponsor : contents.sponsorNumbers)
        require(sponsor.number >= 1 && sponsor.number <= event::MaxSponsors);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!writeScratch(data, size))
        return 0;
    try {
        event::EventFile file(scratchPath(), event::EventFile::Access::ReadOnly);
        check(file);
    } catch (const platform::AppError &) {
    }
    try {
        event::EventFile file(scratchPath(), event::EventFile::Access::ReadWrite);
        check(file);
        file.setSetting(event::keys::Title, QStringLiteral("Fuzz"));
        require(file.read(false).setting(event::keys::Title) == QStringLiteral("Fuzz"));
    } catch (const platform::AppError &) {
    }
    // Nothing is left behind when the fuzzer stops, however it stops.
    removeScratch();
    return 0;
}
