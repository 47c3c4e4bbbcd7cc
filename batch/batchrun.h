#pragma once

#include "batch/settlementoptions.h"
#include "sponsoring/settlement.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>

namespace batch {

inline constexpr int ExitOk = 0;
inline constexpr int ExitFailed = 1;
inline constexpr int ExitUsage = 2;

struct Options {
    int minLapSeconds = 180;
    int columns = 9;
    QString listing; // empty: not written; "-": standard output
    QString summary;
    QStringList lapFiles;
    SettlementOptions settlement;
    bool help = false;
    bool version = false;
};

// A wrong call: an unknown option, a missing or bad value, no lap file.
struct UsageError {
    QString message;
};

// Reads the arguments after the program name; throws UsageError.
Options ParseArguments(const QStringList &arguments);

QString UsageText();

struct Results {
    QStringList listing;
    QStringList summary;
    qint32 totalLaps = 0;
    sponsoring::LapCounts counts; // recorded and counted laps, for the settlement
};

// Called after each imported file with the files and records taken so far.
using Progress = std::function<void(int filesDone, qint64 records)>;

// Imports the files in order, each whole or not at all, then lists, evaluates and builds the
// summary, as the window's commands do. Throws platform::AppError on the first failure.
// afterImport runs once every file is imported and before the evaluation, so that what it
// checks (the lists) fails after the lap files and before the evaluation.
Results EvaluateLapFiles(const QStringList &lapFiles, int minLapSeconds, int columns, const Progress &progress = {},
                         const std::function<void()> &afterImport = {});

// The whole run: options, evaluation, outputs. Messages go to err, standard-output results to
// out. Returns the exit status.
int Run(const QStringList &arguments, std::FILE *out, std::FILE *err);

} // namespace batch
