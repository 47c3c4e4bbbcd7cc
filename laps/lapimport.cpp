#include "laps/lapimport.h"

#include "laps/laplisting.h"
#include "laps/textlines.h"
#include "platform/errors.h"
#include "platform/integertext.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <vector>

namespace laps {

qint32 ParseParticipantNumber(QStringView field)
{
    if (const std::optional<qint32> value = platform::readInteger(field))
        return *value;
    throw platform::ConversionError(QStringLiteral("''%1'' ist kein gültiger Integer-Wert").arg(field));
}

LapLineFields SplitLapLine(QStringView line)
{
    const auto field = [line](qsizetype from, qsizetype length) {
        return from < line.size() ? line.mid(from, length) : QStringView();
    };
    return {field(0, 4), field(7, 8), field(18, 1)};
}

PreparedLapFile PrepareLapFile(const QString &path)
{
    PreparedLapFile file;
    file.path = path;
    file.lines = ReadTextLines(path);

    // Check every line before anything changes, so a bad line leaves nothing half imported.
    file.numbers.reserve(std::size_t(file.lines.size()));
    for (qsizetype k = 0; k < file.lines.size(); ++k) {
        const QStringView field = SplitLapLine(file.lines[k]).number;
        const qint32 number = ParseParticipantNumber(field);
        if (number < 1 || number > MaxParticipants)
            throw platform::ConversionError(QStringLiteral("''%1'' ist keine gültige Teilnehmernummer").arg(field));
        file.numbers.push_back(qint16(number));
    }
    return file;
}

qsizetype ImportChosenLapFile(LapState &state, ImportView &view, const QString &path)
{
    return RecordLapFile(state, view, PrepareLapFile(path));
}

qsizetype RecordLapFile(LapState &state, ImportView &view, const PreparedLapFile &file)
{
    const TextLines &lines = file.lines;
    const std::vector<qint16> &numbers = file.numbers;
    const QString &path = file.path;
    // The lap total is a 32-bit count; a file that would push it past that is refused whole.
    if (lines.size() > qsizetype(std::numeric_limits<qint32>::max() - state.TotalLaps))
        throw FileOpenFailure(path, EFBIG);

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
        const std::size_t capacity = std::max(needed, slot.LapTimes.capacity() + slot.LapTimes.capacity() / 2);
        slot.LapTimes.reserve(capacity);
        slot.MarkedLapTimes.reserve(capacity);
    }

    view.appendLoadedFile(QFileInfo(path).fileName());
    state.TotalLaps += qint32(lines.size());
    view.showLapTotal(state.TotalLaps);
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const LapLineFields fields = SplitLapLine(lines[k]);
        RecordLap(state, numbers[std::size_t(k)], fields.time, fields.mark);
    }
    return lines.size();
}

void ImportLapFile(LapState &state, ImportView &view, const QString &programFolder)
{
    if (const std::optional<QString> path = view.chooseLapFile(programFolder))
        ImportChosenLapFile(state, view, *path);
    SortAllLaps(state);
    view.replaceListing(BuildLapListing(state));
}

} // namespace laps
