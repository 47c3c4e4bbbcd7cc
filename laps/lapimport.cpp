/*
 * Turns lap files into records in the lap state and takes them out again. Preparing reads,
 * decodes, cuts and checks a file without touching the state; only then does RecordLapFile enter
 * its laps in the participant slots and add an entry to state.ImportedFiles. With
 * KeepRecordsForRemoval that entry also holds the number and both lap entries of each line, and
 * RemoveLapFile and the state's LocateLapTimeText work from these. Recording leaves the lists
 * unsorted, so several files can be recorded before one SortAllLaps.
 */
#include "laps/lapimport.h"

#include "laps/clockoffset.h"
#include "laps/textlines.h"
#include "platform/errors.h"
#include "platform/integertext.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <unordered_map>
#include <vector>

namespace laps {

// Takes any integer the field spells, 0 and negative ones too; prepare checks the range.
qint32 ParseParticipantNumber(QStringView field)
{
    if (const std::optional<qint32> value = platform::readInteger(field))
        return *value;
    throw platform::ConversionError(QStringLiteral("''%1'' ist kein gültiger Integer-Wert").arg(field));
}

// The fields are views into the line and hold only as long as its text does. A short line is no
// error: one of 10 characters gives a time of 3 characters and an empty mark.
LapLineFields SplitLapLine(QStringView line)
{
    const auto field = [line](qsizetype from, qsizetype length) {
        return from < line.size() ? line.mid(from, length) : QStringView();
    };
    return {field(0, 4), field(7, 8), field(18, 1)};
}

QString ListAsLapFileError::hint()
{
    return QStringLiteral("Die Datei sieht wie eine Liste mit Spalten aus, nicht wie eine Rundendatei. Listen werden "
                          "über \"Teilnehmerliste laden…\" und \"Sponsorenliste laden…\" geladen.");
}

namespace {

PreparedLapFile prepare(const QString &path, TextLines lines, qint32 clockOffsetSeconds, qint64 firstLine)
{
    PreparedLapFile file;
    file.path = path;
    file.lines = std::move(lines);
    file.clockOffsetSeconds = clockOffsetSeconds;
    // Not cryptographic: a collision only asks the user one question too many.
    file.contentHash = qHash(file.lines.text(), 0) ^ (std::uint64_t(file.lines.text().size()) << 1);

    // Check every line before anything changes, so a bad line leaves nothing half imported.
    file.numbers.reserve(std::size_t(file.lines.size()));
    // The content hash is taken before this loop shifts any time text, so the same file read with
    // another clock offset still has the same hash and FindImportedFile recognises it.
    for (qsizetype k = 0; k < file.lines.size(); ++k) {
        const QStringView field = SplitLapLine(file.lines[k]).number;
        try {
            const qint32 number = ParseParticipantNumber(field);
            // RecordLapFile and RemoveLapFile use the numbers as indexes into vectors of
            // MaxParticipants + 1 elements, so nothing outside this range may get through.
            if (number < 1 || number > MaxParticipants)
                throw platform::ConversionError(QStringLiteral("''%1'' ist keine gültige Teilnehmernummer").arg(field));
            file.numbers.push_back(qint16(number));
        } catch (platform::ConversionError &error) {
            // The file's first line decides, not the faulty one: a list's column headings usually
            // stand there, and the separators show in them.
            const QStringView first = file.lines.size() > 0 ? file.lines[0] : QStringView();
            if (first.contains(u';') || first.contains(u'\t')) {
                ListAsLapFileError list(error.message());
                list.setPosition({path, firstLine + k});
                throw list;
            }
            error.setPosition({path, firstLine + k});
            throw;
        }
        // Without an offset the time text is taken as it stands; its form is checked only when it
        // has to be shifted.
        if (clockOffsetSeconds != 0)
            ShiftLapLineTime(file.lines, k, clockOffsetSeconds, path, firstLine);
    }
    return file;
}

PreparedLapFile prepareBytes(const QString &path, const QByteArray &bytes, KeepBytes keep, qint32 clockOffsetSeconds)
{
    PreparedLapFile file = prepare(path, SplitTextLines(DecodeLapFileBytes(bytes)), clockOffsetSeconds, 1);
    // These are the bytes as read, without the clock offset, so preparing them again needs the
    // same offset to give the same lines.
    if (keep == KeepBytes::Yes)
        file.bytes = bytes;
    return file;
}

} // namespace

PreparedLapFile PrepareLapFile(const QString &path, KeepBytes keep, qint32 clockOffsetSeconds)
{
    return prepareBytes(path, ReadFileBytes(path), keep, clockOffsetSeconds);
}

PreparedLapFile PrepareLapLines(const QString &path, TextLines lines, qint32 clockOffsetSeconds, qint64 firstLine)
{
    return prepare(path, std::move(lines), clockOffsetSeconds, firstLine);
}

PreparedLapFile PrepareLapBytes(const QString &name, const QByteArray &bytes, qint32 clockOffsetSeconds)
{
    // What a read would refuse as too large is refused here too.
    if (bytes.size() > MaxLapFileBytes)
        throw platform::FileOpenError(
            QStringLiteral("Datei %1 kann nicht geöffnet werden. %2").arg(name, platform::systemErrorText(EFBIG)));
    return prepareBytes(name, bytes, KeepBytes::Yes, clockOffsetSeconds);
}

// keep matters only for a source read from its path; given bytes are always kept in the result.
PreparedLapFile PrepareLapSource(const LapSource &source, KeepBytes keep)
{
    return source.bytes ? PrepareLapBytes(source.name, *source.bytes, source.clockOffsetSeconds)
                        : PrepareLapFile(source.name, keep, source.clockOffsetSeconds);
}

qint32 RecordLapFile(LapState &state, const PreparedLapFile &file)
{
    const TextLines &lines = file.lines;
    const std::vector<qint16> &numbers = file.numbers;
    // The lap total is a 32-bit count; a file that would push it past that is refused whole.
    if (lines.size() > qsizetype(std::numeric_limits<qint32>::max() - state.TotalLaps))
        throw FileOpenFailure(file.path, EFBIG);

    // Room for this file's laps in one step per participant: no repeated doubling while
    // recording, and little unused room left behind.
    std::vector<qint32> perParticipant(std::size_t(MaxParticipants) + 1, 0);
    for (const qint16 number : numbers)
        ++perParticipant[std::size_t(number)];
    for (int n = 1; n <= MaxParticipants; ++n) {
        if (perParticipant[std::size_t(n)] == 0)
            continue;
        ParticipantSlot &slot = state.ParticipantTable[n];
        const std::size_t needed = slot.LapTimes.size() + std::size_t(perParticipant[std::size_t(n)]);
        if (needed <= slot.LapTimes.capacity())
            continue;
        // Grows by at least half, so that many small files do not each force a new allocation.
        // With a capacity of 20, needing 25 reserves 30, and needing 50 reserves 50.
        const std::size_t capacity = std::max(needed, slot.LapTimes.capacity() + slot.LapTimes.capacity() / 2);
        slot.LapTimes.reserve(capacity);
        slot.MarkedLapTimes.reserve(capacity);
    }

    ImportedLapFile imported;
    imported.path = file.path;
    imported.contentHash = file.contentHash;
    // The test against the lap total above also makes this count fit 32 bits.
    imported.lines = qint32(lines.size());
    imported.clockOffsetSeconds = file.clockOffsetSeconds;
    const bool keep = state.KeepRecordsForRemoval;
    if (keep) {
        // numbers, lapTimes and markedLapTimes run in parallel: index k is line k + 1 of the file.
        // RemoveLapFile and LocateLapTimeText rely on that.
        imported.numbers = numbers;
        imported.lapTimes.reserve(numbers.size());
        imported.markedLapTimes.reserve(numbers.size());
    }
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const LapLineFields fields = SplitLapLine(lines[k]);
        const auto [time, marked] = RecordLap(state, numbers[std::size_t(k)], fields.time, fields.mark);
        if (keep) {
            imported.lapTimes.push_back(time);
            imported.markedLapTimes.push_back(marked);
        }
    }
    state.TotalLaps += imported.lines;
    state.ImportedFiles.push_back(std::move(imported));
    return qint32(lines.size());
}

// A file imported before is not noticed here and would be recorded a second time; a caller that
// minds asks FindImportedFile first.
qint32 ImportChosenLapFile(LapState &state, const QString &path)
{
    const qint32 lines = RecordLapFile(state, PrepareLapFile(path));
    SortAllLaps(state);
    return lines;
}

std::optional<std::size_t> FindImportedFile(const LapState &state, const PreparedLapFile &file)
{
    const QString canonical = QFileInfo(file.path).canonicalFilePath();
    for (std::size_t i = 0; i < state.ImportedFiles.size(); ++i) {
        const ImportedLapFile &known = state.ImportedFiles[i];
        // The canonical path also matches one file reached by two spellings or a link. It is empty
        // for a file that does not exist, and without the isEmpty test two missing files would
        // count as the same.
        const bool samePath =
            known.path == file.path || (!canonical.isEmpty() && QFileInfo(known.path).canonicalFilePath() == canonical);
        // Lets a renamed or copied file be recognised; the line count must agree as well as the
        // hash.
        const bool sameContent = known.contentHash == file.contentHash && known.lines == qint32(file.lines.size());
        if (samePath || sameContent)
            return i;
    }
    return std::nullopt;
}

namespace {

// Drops one occurrence of every entry in `gone` from `list`. The list stays in order, and since
// the sort order depends on the texts alone, which of several equal entries goes does not matter.
void removeEntries(std::vector<LapEntry> &list, const std::vector<LapEntry> &gone)
{
    std::unordered_map<LapEntry, qint32> count;
    for (const LapEntry e : gone)
        ++count[e];
    // One pass with a count per entry: from a, a, b with one a gone, the first a goes and a, b
    // stay. The counts are captured by reference because remove_if may copy the predicate, and the
    // copies must share them.
    const auto end = std::remove_if(list.begin(), list.end(), [&count](LapEntry e) {
        const auto it = count.find(e);
        if (it == count.end() || it->second == 0)
            return false;
        --it->second;
        return true;
    });
    list.erase(end, list.end());
}

} // namespace

void RemoveLapFile(LapState &state, std::size_t index)
{
    Q_ASSERT(state.KeepRecordsForRemoval && index < state.ImportedFiles.size());
    const ImportedLapFile &file = state.ImportedFiles[index];

    // Group the file's entries by participant, then thin out each affected list once.
    std::vector<std::vector<LapEntry>> times(std::size_t(MaxParticipants) + 1);
    std::vector<std::vector<LapEntry>> marked(std::size_t(MaxParticipants) + 1);
    for (std::size_t k = 0; k < file.numbers.size(); ++k) {
        times[std::size_t(file.numbers[k])].push_back(file.lapTimes[k]);
        marked[std::size_t(file.numbers[k])].push_back(file.markedLapTimes[k]);
    }
    for (int n = 1; n <= MaxParticipants; ++n) {
        const std::vector<LapEntry> &gone = times[std::size_t(n)];
        // A participant without laps in this file is passed over, so the slot is neither changed
        // nor touched.
        if (gone.empty())
            continue;
        ParticipantSlot &slot = state.ParticipantTable[n];
        // Taking entries out keeps a sorted list sorted; a list with an unsorted tail is sorted
        // whole next time.
        const bool sorted = slot.sortedCount == slot.LapTimes.size();
        removeEntries(slot.LapTimes, gone);
        removeEntries(slot.MarkedLapTimes, marked[std::size_t(n)]);
        slot.LapCount -= qint32(gone.size());
        slot.sortedCount = sorted ? slot.LapTimes.size() : 0;
        state.touch(slot);
    }
    // file refers to the element erased next, so its line count must be read first.
    state.TotalLaps -= file.lines;
    state.ImportedFiles.erase(state.ImportedFiles.begin() + std::ptrdiff_t(index));
}

std::optional<platform::TextPosition> LocateLapTimeText(const LapState &state, QStringView text)
{
    for (const ImportedLapFile &file : state.ImportedFiles) {
        // The list is empty when no records were kept, so such a file is passed over.
        for (std::size_t k = 0; k < file.lapTimes.size(); ++k)
            if (state.text(file.lapTimes[k]).view() == text)
                return platform::TextPosition{file.path, qint64(k) + 1};
    }
    return std::nullopt;
}

std::optional<platform::TextPosition> LocateLapTimeText(const QStringList &paths, QStringView text)
{
    std::vector<LapSource> sources;
    // Without bytes, the source is read from its path.
    for (const QString &path : paths)
        sources.push_back({path, std::nullopt});
    return LocateLapTimeText(sources, text);
}

std::optional<platform::TextPosition> LocateLapTimeText(const std::vector<LapSource> &sources, QStringView text)
{
    for (const LapSource &source : sources) {
        // The try stands inside the loop, so a file that fails to read or decode does not end the
        // search in the ones after it.
        try {
            const TextLines lines =
                source.bytes ? SplitTextLines(DecodeLapFileBytes(*source.bytes)) : ReadTextLines(source.name);
            // The first match ends the search, and later files are not read.
            for (qsizetype k = 0; k < lines.size(); ++k)
                if (SplitLapLine(lines[k]).time == text)
                    return platform::TextPosition{source.name, k + 1};
        } catch (const platform::AppError &) {
            // Gone or changed since it was imported: it cannot say where the text is.
        }
    }
    return std::nullopt;
}

void ClearLaps(LapState &state)
{
    // Participant numbers start at 1, so element 0 is left alone.
    for (int n = 1; n <= MaxParticipants; ++n) {
        state.ParticipantTable[n] = ParticipantSlot();
        state.CountedLaps[n] = 0;
    }
    state.TotalLaps = 0;
    state.ImportedFiles.clear();
}

} // namespace laps
