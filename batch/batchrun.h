#pragma once

#include "batch/clockoptions.h"
#include "batch/documentoptions.h"
#include "batch/eventoptions.h"
#include "batch/paymentoptions.h"
#include "batch/receiptoptions.h"
#include "batch/settlementoptions.h"
#include "laps/lapimport.h"
#include "laps/laptable.h"
#include "platform/regional.h"
#include "sponsoring/settlement.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <vector>

namespace batch {

inline constexpr int ExitOk = 0;
inline constexpr int ExitFailed = 1;
inline constexpr int ExitUsage = 2;

struct Options {
    int minLapSeconds = 180;
    int columns = 9;
    bool minLapSecondsGiven = false; // an event's own settings count otherwise
    bool columnsGiven = false;
    QString listing; // empty: not written; "-": standard output
    QString summary;
    QString protocol;
    QStringList lapFiles;
    SettlementOptions settlement;
    DocumentOptions documents;
    ClockOptions clock;
    EventOptions event;
    PaymentOptions payments;
    bool suggestClockOffsets = false; // instead of every other output
    ReceiptOptions receipts;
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

// Which outputs a run makes. The evaluation runs only for the summary or the protocol, so a
// listing alone is written whatever the lap time texts hold.
struct Wanted {
    bool listing = true;
    bool summary = true;
    bool protocol = false;
    bool counts = false; // the counted laps, for the settlement and the documents
};

struct Results {
    QStringList listing; // each empty when not wanted
    QStringList summary;
    QByteArray protocol;
    qint32 totalLaps = 0;
    // Recorded laps always; counted laps when evaluated (the summary, the settlement).
    sponsoring::LapCounts counts;
};

// Called after each imported file with the files and records taken so far.
using Progress = std::function<void(int filesDone, qint64 records)>;

// Imports the files in order, each whole or not at all, then builds what is wanted as the
// window's commands do. Throws platform::AppError on the first failure. afterImport runs once
// every file is imported and before the evaluation, so that what it checks (the lists) fails
// after the lap files and before the evaluation.
Results EvaluateLapFiles(const QStringList &lapFiles, int minLapSeconds, int columns, const Progress &progress = {},
                         Wanted wanted = {}, const std::function<void()> &afterImport = {});

// Called with each file once it is recorded, its bytes as read included.
using Recorded = std::function<void(const laps::PreparedLapFile &)>;

// The same for files given as paths or as bytes kept before (an event file's copies), each
// with its time texts moved by its clock correction, if any.
Results EvaluateLapSources(const std::vector<laps::LapSource> &lapFiles, int minLapSeconds, int columns,
                           const Progress &progress = {}, Wanted wanted = {},
                           const std::function<void()> &afterImport = {}, const Recorded &recorded = {});

// "--suggest-clock-offsets": one line per lap file, the first the reference.
QStringList SuggestClockOffsetLines(const std::vector<laps::LapSource> &lapFiles);

// The lap protocol of every participant with laps, in ascending number: each LapTimes entry
// with the station of the MarkedLapTimes entry at the same position, its gap to the previous
// one and whether it counts under state.MinLapSeconds, as a
// table (output::LapProtocolWriter). An invalid time text raises the summary's
// platform::ConversionError; only the texts the summary reads are read.
QByteArray BuildLapProtocol(const laps::LapState &state, const platform::RegionalSettings &regional);

// The whole run: options, evaluation, outputs. Messages go to err, standard-output results to
// out. Returns the exit status.
int Run(const QStringList &arguments, std::FILE *out, std::FILE *err);

} // namespace batch
