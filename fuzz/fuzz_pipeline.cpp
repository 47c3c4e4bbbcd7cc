// An arbitrary lap file through the batch tool's import, listing, validation and summary.
//
// Input: the first byte gives the minimum lap time (1..600), the second the entries per summary
// line (1..20); the rest is the lap file, byte for byte. A refused file must raise
// platform::AppError whose message names the failing field; nothing else may escape.
#include "batch/batchrun.h"
#include "laps/lapimport.h"
#include "laps/laptable.h"
#include "laps/textlines.h"
#include "platform/errors.h"

#include <QSet>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

// One folder per process, so parallel fuzzers never share a file; removed at exit.
struct TempFolder {
    std::string folder;
    std::string file;
    TempFolder()
    {
        const char *base = std::getenv("TMPDIR");
        folder = std::string(base && *base ? base : "/tmp") + "/fuzz_pipeline-XXXXXX";
        if (::mkdtemp(folder.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        file = folder + "/lauf.txt";
    }
    ~TempFolder()
    {
        ::unlink(file.c_str());
        ::rmdir(folder.c_str());
    }
};

const std::string &lapFilePath()
{
    static const TempFolder temp;
    return temp.file;
}

void writeLapFile(const std::uint8_t *data, std::size_t size)
{
    const int fd = ::open(lapFilePath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        std::abort();
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            std::abort();
        data += n;
        size -= std::size_t(n);
    }
    if (::close(fd) != 0)
        std::abort();
}

QString quoted(QStringView text, const char16_t *rest)
{
    return QStringLiteral("''") + text.toString() + QStringLiteral("''") + QString::fromUtf16(rest);
}

// The message the import must give for the first bad number field, or nothing.
std::optional<QString> expectedImportError(const laps::TextLines &lines)
{
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const QStringView field = laps::SplitLapLine(lines[k]).number;
        qint32 number = 0;
        try {
            number = laps::ParseParticipantNumber(field);
        } catch (const platform::ConversionError &e) {
            return e.message();
        }
        if (number < 1 || number > laps::MaxParticipants)
            return quoted(field, u" ist keine gültige Teilnehmernummer");
    }
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int minLapSeconds = 1 + data[0] * 599 / 255;
    const int columns = 1 + data[1] % 20;
    data += 2;
    size -= 2;
    writeLapFile(data, size);

    const laps::TextLines lines = laps::SplitTextLines(
        laps::DecodeLapFileBytes(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size))));
    const std::optional<QString> importError = expectedImportError(lines);

    batch::Results results;
    try {
        results = batch::EvaluateLapFiles({QString::fromLocal8Bit(lapFilePath())}, minLapSeconds, columns);
    } catch (const platform::AppError &e) {
        if (importError) {
            if (e.message() != *importError)
                std::abort();
            return 0;
        }
        // Only a time text of a recorded line can fail now, and the message quotes it whole.
        const QString suffix = QStringLiteral("'' ist keine gültige Zeitangabe");
        const QString &m = e.message();
        if (!m.startsWith(QStringLiteral("''")) || !m.endsWith(suffix))
            std::abort();
        const QStringView named = QStringView(m).sliced(2, m.size() - 2 - suffix.size());
        QSet<QString> times;
        for (qsizetype k = 0; k < lines.size(); ++k)
            times.insert(laps::SplitLapLine(lines[k]).time.toString());
        if (!times.contains(named.toString()))
            std::abort();
        return 0;
    }
    if (importError)
        std::abort();

    // Every line is recorded once; the listing carries every field it was given, no more.
    if (results.totalLaps != lines.size())
        std::abort();
    QSet<int> participants;
    qsizetype expectedLength = 0;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const laps::LapLineFields fields = laps::SplitLapLine(lines[k]);
        participants.insert(laps::ParseParticipantNumber(fields.number));
        expectedLength += 1 + fields.time.size() + 1 + fields.mark.size();
    }
    expectedLength += 4 * participants.size();
    if (results.listing.size() != participants.size())
        std::abort();
    qsizetype listedLength = 0;
    int previous = 0;
    for (const QString &line : results.listing) {
        bool ok = false;
        const int number = line.left(4).toInt(&ok);
        if (!ok || number <= previous || !participants.contains(number))
            std::abort();
        previous = number;
        listedLength += line.size();
    }
    if (listedLength != expectedLength)
        std::abort();

    // The totals line counts every recorded lap.
    const QString totals = QStringLiteral(" von %1  Runden nicht gewertet.").arg(lines.size());
    bool totalsFound = false;
    for (const QString &line : results.summary)
        totalsFound = totalsFound || (line.startsWith(QStringLiteral("Insgesamt wurden ")) && line.endsWith(totals));
    if (!totalsFound)
        std::abort();
    return 0;
}
