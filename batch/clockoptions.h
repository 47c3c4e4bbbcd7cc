#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace batch {

// The clock corrections of the command line: seconds per lap file, keyed by the file exactly
// as given among the lap files.
struct ClockOptions {
    QHash<QString, qint32> offsets;
    qint32 offsetFor(const QString &lapFile) const { return offsets.value(lapFile, 0); }
};

bool IsClockOption(const QString &name);

// Stores "FILE=SECONDS"; throws UsageError for a value not of that form, seconds outside
// -3600..3600, or a FILE given twice.
void TakeClockOption(const QString &name, const QString &value, ClockOptions &options);

// Throws UsageError for a correction whose FILE is not among the lap files.
void CheckClockOptions(const ClockOptions &options, const QStringList &lapFiles);

} // namespace batch
