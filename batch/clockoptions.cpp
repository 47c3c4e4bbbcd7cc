/*
 * Collects clock corrections from the command line, one per lap file, and refuses bad ones with
 * UsageError. CheckClockOptions needs the full list of lap files, so it can only judge once every
 * argument has been read.
 */
#include "batch/clockoptions.h"

#include "batch/batchrun.h"
#include "laps/clockoffset.h"

namespace batch {

bool IsClockOption(const QString &name)
{
    return name == QStringLiteral("--clock-offset");
}

void TakeClockOption(const QString &name, const QString &value, ClockOptions &options)
{
    // The last "=" parts the two: a file name may hold one, a number never does.
    const qsizetype eq = value.lastIndexOf(u'=');
    bool ok = false;
    // Position 0 (no file name) and -1 (no "=") both leave ok false. "a=b.txt=-5" gives file
    // "a=b.txt" and -5 seconds.
    const int seconds = eq > 0 ? value.mid(eq + 1).toInt(&ok, 10) : 0;
    if (!ok || seconds < -laps::MaxClockOffsetSeconds || seconds > laps::MaxClockOffsetSeconds)
        throw UsageError{QStringLiteral("Ungültiger Wert für %1: \"%2\" (erwartet DATEI=SEKUNDEN, Sekunden von %3 "
                                        "bis %4)")
                             .arg(name, value)
                             .arg(-laps::MaxClockOffsetSeconds)
                             .arg(laps::MaxClockOffsetSeconds)};
    const QString file = value.left(eq);
    if (options.offsets.contains(file))
        throw UsageError{QStringLiteral("%1 ist für %2 zweimal angegeben").arg(name, file)};
    options.offsets.insert(file, qint32(seconds));
}

void CheckClockOptions(const ClockOptions &options, const QStringList &lapFiles)
{
    // Keys are compared as text, so a correction for "./a.txt" does not match lap file "a.txt".
    for (auto it = options.offsets.cbegin(); it != options.offsets.cend(); ++it)
        if (!lapFiles.contains(it.key()))
            throw UsageError{
                QStringLiteral("--clock-offset nennt %1, das ist keine der angegebenen Rundendateien").arg(it.key())};
}

} // namespace batch
