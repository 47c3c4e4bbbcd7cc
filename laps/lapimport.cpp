#include "laps/lapimport.h"

#include "laps/laplisting.h"
#include "laps/textlines.h"
#include "platform/errors.h"

#include <QFileInfo>

#include <cerrno>
#include <limits>
#include <vector>

namespace laps {

namespace {
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}
} // namespace

qint32 ParseParticipantNumber(QStringView field)
{
    const auto fail = [field]() {
        return platform::ConversionError(QStringLiteral("''%1'' ist kein gültiger Integer-Wert").arg(field));
    };
    qsizetype i = 0;
    const qsizetype n = field.size();
    while (i < n && field[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (field[i] == u'+' || field[i] == u'-')) {
        negative = field[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && (field[i] == u'$' || field[i] == u'x' || field[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && field[i] == u'0' && (field[i + 1] == u'x' || field[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i == n)
        throw fail();
    // Longer texts than a four-character field can overflow; they fail like any other bad text.
    const qint64 limit = base == 10 ? qint64(std::numeric_limits<qint32>::max()) + (negative ? 1 : 0)
                                    : qint64(std::numeric_limits<quint32>::max());
    qint64 value = 0;
    for (; i < n; ++i) {
        const int d = hexDigit(field[i]);
        if (d < 0 || d >= base)
            throw fail();
        value = value * base + d;
        if (value > limit)
            throw fail();
    }
    if (base == 16)
        value = qint64(qint32(quint32(value))); // a 32-bit pattern, as the decimal range allows
    return qint32(negative ? -value : value);
}

LapLineFields SplitLapLine(QStringView line)
{
    const auto field = [line](qsizetype from, qsizetype length) {
        return from < line.size() ? line.mid(from, length) : QStringView();
    };
    return {field(0, 4), field(7, 8), field(18, 1)};
}

qsizetype ImportChosenLapFile(LapState &state, ImportView &view, const QString &path)
{
    const TextLines lines = ReadTextLines(path);

    // Check every line before anything changes, so a bad line leaves nothing half imported.
    std::vector<qint16> numbers;
    numbers.reserve(std::size_t(lines.size()));
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const QStringView field = SplitLapLine(lines[k]).number;
        const qint32 number = ParseParticipantNumber(field);
        if (number < 1 || number > MaxParticipants)
            throw platform::ConversionError(
                QStringLiteral("''%1'' ist keine gültige Teilnehmernummer").arg(field));
        numbers.push_back(qint16(number));
    }
    // The lap total is a 32-bit count; a file that would push it past that is refused whole.
    if (lines.size() > qsizetype(std::numeric_limits<qint32>::max() - state.TotalLaps))
        throw platform::FileOpenError(QStringLiteral("Datei %1 kann nicht geöffnet werden. %2")
                                          .arg(QFileInfo(path).absoluteFilePath(), platform::systemErrorText(EFBIG)));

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
