/*
 * Runs a whole evaluation from the command line and turns its outcome into an exit status.
 * ParseArguments makes Options of the arguments or throws UsageError; Run then opens the event,
 * has EvaluateLapSources read and evaluate the lap files, and builds the outputs from its Results
 * and the session. The lap files are recorded one after the other in a single LapState, and the
 * event's lists are read in a callback between import and evaluation. Output files are staged
 * first and put in place together at the very end, after new receipts are recorded.
 */
#include "batch/batchrun.h"

#include "batch/fileguard.h"
#include "batch/warnings.h"
#include "documents/headless.h"
#include "documents/receiptissue.h"
#include "documents/receipts.h"
#include "evaluation/laprule.h"
#include "evaluation/lapvalidation.h"
#include "evaluation/summaryreport.h"
#include "event/eventfile.h"
#include "event/eventlock.h"
#include "laps/lapimport.h"
#include "laps/laplisting.h"
#include "output/protocolcsv.h"
#include "output/textfile.h"
#include "payments/certifiable.h"
#include "payments/receiptregister.h"
#include "platform/errors.h"
#include "platform/process.h"
#include "platform/regional.h"
#include "session/clocksuggestions.h"
#include "session/receiptrecords.h"

#include <QElapsedTimer>

#include <cerrno>
#include <clocale>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace batch {

namespace {

// Both bounds are allowed themselves. Blanks around the number are ignored, while an empty text, a
// fraction or a number too large for int fails in toInt: with 1 to 600, " 600 " gives 600, but
// "601", "3.5" and "" throw.
int parseSetting(const QString &option, const QString &value, int low, int high)
{
    bool ok = false;
    const int number = value.trimmed().toInt(&ok, 10);
    if (!ok || number < low || number > high)
        throw UsageError{QStringLiteral("Ungültiger Wert für %1: \"%2\" (erlaubt sind ganze Zahlen von %3 bis %4)")
                             .arg(option, value)
                             .arg(low)
                             .arg(high)};
    return number;
}

// UTF-8 on every system: what a Linux terminal expects, and what the console shows on Windows
// once the program has set its code page (platform::prepareStandardStreams).
void printText(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
}

// Standard output gets the same bytes as a saved file.
void writeToStream(std::FILE *out, const QByteArray &bytes)
{
    // Cleared first, so that an error left from an earlier call is not reported as this one's; a
    // failure that sets no errno is reported as EIO. The flush belongs to the check, because a
    // full disk may show only when the buffer is written out.
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), out) != std::size_t(bytes.size())
        || std::fflush(out) != 0)
        throw platform::StreamWriteError(QStringLiteral("Die Standardausgabe kann nicht geschrieben werden. %1")
                                             .arg(platform::systemErrorText(errno != 0 ? errno : EIO)));
}

// Sponsor numbers, and so the references, stay the same only within an event.
void CheckPaymentsHaveEvent(const Options &options)
{
    if (!options.event.event.isEmpty() || !options.event.newEvent.isEmpty())
        return;
    const PaymentOptions &given = options.payments;
    // The order here decides which option the message names when several are given: the first one
    // in the table.
    const std::pair<const char *, bool> needing[] = {
        {"--payee-name", given.payeeName.has_value()},
        {"--payee-iban", given.payeeIban.has_value()},
        {"--payee-bic", given.payeeBic.has_value()},
        {"--bank-statement", !given.statements.isEmpty()},
        {"--payments-csv", !given.csvFolder.isEmpty()},
        {"--payments", !given.workbook.isEmpty()},
        {"--reminders", !options.documents.reminders.isEmpty()},
        {"--reminder-text-file", !options.documents.reminderTextFile.isEmpty()},
        {"--cash-payments", !given.cashFile.isEmpty()},
        {"--cash-lists", !options.documents.cashLists.isEmpty()},
    };
    for (const auto &[option, given_] : needing) {
        if (given_)
            throw UsageError{QStringLiteral("Die Option %1 braucht eine Veranstaltung (--event oder --new-event), "
                                            "damit die Nummern der Sponsoren gleich bleiben")
                                 .arg(QString::fromLatin1(option))};
    }
}

} // namespace

// The place markers are numbered by argument, not by position: %6, the receipt options, stands in
// the option list before %5, the payment notes near the end. One arg() call fills all six in a
// single pass, so a percent sign in an inserted text is not taken for a marker.
QString UsageText()
{
    return QStringLiteral("Aufruf: sponsorenlauf-batch [Optionen] RUNDENDATEI...\n"
                          "       sponsorenlauf-batch --event VERANSTALTUNG [Optionen] [RUNDENDATEI...]\n"
                          "\n"
                          "Wertet Rundendateien ohne Fenster aus: liest jede Datei wie \"Datei hinzufügen\"\n"
                          "und schreibt Rundendaten und Zusammenfassung wie die beiden Speicherbefehle.\n"
                          "\n"
                          "Optionen:\n"
                          "  --min-lap-seconds N  minimale Rundenzeit in Sekunden, 1 bis 600 (Vorgabe 180)\n"
                          "  --columns N          Einträge je Zeile der Zusammenfassung, 1 bis 20 (Vorgabe 9)\n"
                          "  --clock-offset DATEI=SEKUNDEN  die Uhrzeiten der Rundendatei DATEI (wie angegeben)\n"
                          "                       um SEKUNDEN verschieben, -3600 bis 3600; mehrfach möglich;\n"
                          "                       mit --event auch eine ihrer Dateien, statt der gespeicherten\n"
                          "  --suggest-clock-offsets  für jede Rundendatei die Uhrzeitkorrektur vorschlagen, die\n"
                          "                       ihre Durchgänge mit denen der ersten Datei (der Bezugsdatei)\n"
                          "                       in Einklang bringt; eine Zeile je Datei auf der Standardausgabe,\n"
                          "                       ohne weitere Ausgaben\n"
                          "  --listing DATEI      Rundendaten in DATEI schreiben, \"-\" für die Standardausgabe\n"
                          "  --summary DATEI      Zusammenfassung in DATEI schreiben, \"-\" für die Standardausgabe\n"
                          "  --protocol DATEI     Rundenprotokoll in DATEI schreiben, \"-\" für die Standardausgabe:\n"
                          "                       jeder Durchgang mit Station, Abstand zum vorigen und ob er gezählt\n"
                          "                       wurde (UTF-8 mit Byte-Order-Mark, Felder durch \";\" getrennt)\n"
                          "%1"
                          "%2"
                          "%3"
                          "%4"
                          "%6"
                          "  --help               diese Hilfe ausgeben\n"
                          "  --version            die Version ausgeben\n"
                          "\n"
                          "Ohne jede Ausgabe-Option (auch ohne --new-event) geht die Zusammenfassung auf die\n"
                          "Standardausgabe.\n"
                          "Mehrere Ausgaben auf \"-\" folgen in dieser Reihenfolge aufeinander: Rundendaten,\n"
                          "Zusammenfassung, Rundenprotokoll. Nur Zusammenfassung, Rundenprotokoll, Abrechnung,\n"
                          "Urkunden und Sponsorenbriefe lesen die Uhrzeiten.\n"
                          "DATEI wird genau so geschrieben, wie sie angegeben ist (ohne angehängtes \".txt\");\n"
                          "\"-\" gibt es nur für Rundendaten, Zusammenfassung und Rundenprotokoll.\n"
                          "Keine Ausgabe darf eine Eingabe oder eine andere Ausgabe sein, keine Rundendatei\n"
                          "zweimal angegeben werden. Bei einem Fehler oder Abbruch bleiben alle bisherigen\n"
                          "Ausgabedateien unverändert.\n"
                          "%5"
                          "\n"
                          "Exit-Status: 0 fertig, 1 Fehler beim Lesen, Auswerten oder Schreiben, 2 falscher Aufruf,\n"
                          "128 + N Abbruch durch das Signal N (SIGHUP, SIGINT, SIGTERM).\n")
        .arg(SettlementUsageText(), DocumentUsageText(), EventUsageText(), PaymentUsageText(), PaymentNotesText(),
             ReceiptUsageText());
}

// Goes through the arguments once, gathering file names in their order and handing each option to
// the group that knows it. Checks that need the whole command line follow the loop, since options
// and files may come in any order. A later --listing, --summary, --protocol, --columns or
// --min-lap-seconds replaces an earlier one. The first fault found throws UsageError.
Options ParseArguments(const QStringList &arguments)
{
    Options options;
    bool onlyFiles = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        // After "--" everything is a file name, so "-- -a.txt" reads the file "-a.txt". A lone "-"
        // is put among the files too, not treated as an option.
        if (onlyFiles || !arg.startsWith(u'-') || arg == QStringLiteral("-")) {
            options.lapFiles.append(arg);
            continue;
        }
        if (arg == QStringLiteral("--")) {
            onlyFiles = true;
            continue;
        }
        if (!arg.startsWith(QStringLiteral("--")))
            throw UsageError{QStringLiteral("Unbekannte Option: %1").arg(arg)};
        QString name = arg;
        std::optional<QString> inlineValue;
        // Split at the first "=" alone, so that the value may hold others:
        // "--clock-offset=a.txt=30" gives the name "--clock-offset" and the value "a.txt=30". An
        // inline value may also be empty, which is not the same as none.
        if (const qsizetype eq = arg.indexOf(u'='); eq >= 0) {
            name = arg.left(eq);
            inlineValue = arg.mid(eq + 1);
        }
        // Flags are dealt with before a value is fetched; further down they would swallow the next
        // argument, often a lap file, as their value.
        if (IsReceiptFlag(name)) {
            if (inlineValue)
                throw UsageError{QStringLiteral("Die Option %1 nimmt keinen Wert").arg(name)};
            TakeReceiptFlag(name, options.receipts);
            continue;
        }
        if (name == QStringLiteral("--help") || name == QStringLiteral("--version")) {
            if (inlineValue)
                throw UsageError{QStringLiteral("Die Option %1 nimmt keinen Wert").arg(name)};
            (name == QStringLiteral("--help") ? options.help : options.version) = true;
            continue;
        }
        if (name == QStringLiteral("--suggest-clock-offsets")) {
            if (inlineValue)
                throw UsageError{QStringLiteral("Die Option %1 nimmt keinen Wert").arg(name)};
            options.suggestClockOffsets = true;
            continue;
        }
        const bool known = name == QStringLiteral("--min-lap-seconds") || name == QStringLiteral("--columns")
            || name == QStringLiteral("--listing") || name == QStringLiteral("--summary")
            || name == QStringLiteral("--protocol");
        // Refused before the value is looked for, so that a mistyped option at the end of the line
        // is called unknown instead of lacking a value.
        if (!known && !IsSettlementOption(name) && !IsDocumentOption(name) && !IsEventOption(name)
            && !IsPaymentOption(name) && !IsClockOption(name) && !IsReceiptOption(name))
            throw UsageError{QStringLiteral("Unbekannte Option: %1").arg(name)};
        QString value;
        if (inlineValue) {
            value = *inlineValue;
        } else {
            if (i + 1 >= arguments.size())
                throw UsageError{QStringLiteral("Die Option %1 braucht einen Wert").arg(name)};
            // Takes the next argument whatever it looks like and skips it in the loop: "--summary
            // -" gets "-", and a value may start with dashes.
            value = arguments[++i];
        }
        if (IsSettlementOption(name))
            TakeSettlementOption(name, value, options.settlement);
        else if (IsDocumentOption(name))
            TakeDocumentOption(name, value, options.documents);
        else if (IsClockOption(name))
            TakeClockOption(name, value, options.clock);
        else if (IsEventOption(name))
            TakeEventOption(name, value, options.event);
        else if (IsPaymentOption(name))
            TakePaymentOption(name, value, options.payments);
        else if (IsReceiptOption(name))
            TakeReceiptOption(name, value, options.receipts);
        else if (name == QStringLiteral("--min-lap-seconds")) {
            options.minLapSeconds = parseSetting(name, value, 1, 600);
            // Kept beside the number, because a given 180 could not be told from the default
            // otherwise.
            options.minLapSecondsGiven = true;
        } else if (name == QStringLiteral("--columns")) {
            options.columns = parseSetting(name, value, 1, 20);
            options.columnsGiven = true;
        } else if (value.isEmpty())
            throw UsageError{QStringLiteral("Die Option %1 braucht einen Dateinamen").arg(name)};
        else if (name == QStringLiteral("--listing"))
            options.listing = value;
        else if (name == QStringLiteral("--summary"))
            options.summary = value;
        else
            options.protocol = value;
    }
    // An existing event can do without lap files on the command line; --new-event cannot, and
    // needs at least one.
    if (!options.help && !options.version && options.lapFiles.isEmpty() && options.event.event.isEmpty())
        throw UsageError{QStringLiteral("Keine Rundendatei angegeben")};
    RefuseStandardOutput(options);
    CheckEventOptions(options.event);
    // With an event the clock corrections may name its files too: checked once it is read.
    if (options.event.event.isEmpty())
        CheckClockOptions(options.clock, options.lapFiles);
    CheckPaymentsHaveEvent(options);
    CheckReceiptOptions(options.receipts, options.event.event, options.event.newEvent);
    // Counts the outputs as the user gave them, so it has to be settled before the summary is
    // filled in as the default below.
    const bool anyOutput = !options.listing.isEmpty() || !options.summary.isEmpty() || !options.protocol.isEmpty()
        || options.settlement.anyOutput() || options.documents.anyOutput() || options.event.anyOutput()
        || options.payments.anyOutput() || options.receipts.anyOutput();
    if (options.suggestClockOffsets) {
        // Suggestions are read before a correction is chosen: nothing else is made with them.
        if (anyOutput)
            throw UsageError{QStringLiteral("Die Option --suggest-clock-offsets steht ohne weitere Ausgaben")};
        return options;
    }
    if (!anyOutput)
        options.summary = QStringLiteral("-");
    return options;
}

// Reads the files side by side but keeps their order, which matters because the first file is the
// reference the others are compared with.
QStringList SuggestClockOffsetLines(const std::vector<laps::LapSource> &lapFiles)
{
    // Each file as its station's clock wrote it; the corrections given apply afterwards (the
    // reference's is the one that counts).
    std::vector<std::future<session::ClockFile>> read;
    for (const laps::LapSource &source : lapFiles) {
        // The source is copied into the task, so the task does not depend on the loop variable.
        // With three files, the second is started while the first may still be read; the third
        // starts only once the first is done. wait() leaves a read error in its future, to come
        // out at get() below.
        read.push_back(std::async(std::launch::async, [source] {
            laps::LapSource uncorrected = source;
            uncorrected.clockOffsetSeconds = 0;
            return session::ClockFileOf(laps::PrepareLapSource(uncorrected), source.clockOffsetSeconds);
        }));
        // Two at a time: the machine may be small and the files large.
        if (read.size() >= 2)
            read[read.size() - 2].wait();
    }
    std::vector<session::ClockFile> files;
    // Collected in the order of the files, so with several unreadable files the error of the first
    // is the one reported. Futures not yet collected then wait for their threads as they are
    // destroyed.
    for (auto &file : read)
        files.push_back(file.get());
    return session::ClockSuggestionLines(files);
}

// Writes a record for each marked lap time that the rule decides on, participant by participant in
// ascending number. The verdicts come straight from LapRule with the state's MinLapSeconds, so
// CountValidLaps need not have run before.
QByteArray BuildLapProtocol(const laps::LapState &state, const platform::RegionalSettings &regional)
{
    output::LapProtocolWriter writer;
    writer.reserve(state.TotalLaps);
    evaluation::LapRule rule(state, regional);
    for (int n = 1; n <= laps::MaxParticipants; ++n) {
        const std::vector<laps::LapEntry> &marked = state.ParticipantTable[n].MarkedLapTimes;
        // k is the place in the participant's marked list, so the station is taken from the same
        // entry as the verdict and the text.
        rule.decide(n, state.MinLapSeconds, [&](qint32 k, const evaluation::LapVerdict &verdict, QStringView text) {
            // As StationOf, without rebuilding every marked text.
            const std::optional<QChar> station =
                state.texts().lastCharacter(marked[std::size_t(k)], output::MarkedTextWithStation);
            // The station view points at the local variable above and holds only for this call.
            // Without a station it is empty, and without a gap the optional is, so that a missing
            // gap is not written as a gap of 0 ms.
            writer.append(n, text, station ? QStringView(&*station, 1) : QStringView(),
                          verdict.hasGap ? std::optional<qint32>(verdict.gapMs) : std::nullopt, verdict.counted);
        });
    }
    return writer.take();
}

// Turns bare paths into lap sources and passes no recorder on.
Results EvaluateLapFiles(const QStringList &lapFiles, int minLapSeconds, int columns, const Progress &progress,
                         Wanted wanted, const std::function<void()> &afterImport)
{
    std::vector<laps::LapSource> sources;
    for (const QString &path : lapFiles)
        sources.push_back({path, std::nullopt});
    return EvaluateLapSources(sources, minLapSeconds, columns, progress, wanted, afterImport);
}

// Works in three steps: record all files, call afterImport, then evaluate what wanted asks for.
// afterImport runs once, even for an empty list of files, and an exception from it ends the run
// before any time is evaluated. progress gets the number of files done and the records of all of
// them so far.
Results EvaluateLapSources(const std::vector<laps::LapSource> &lapFiles, int minLapSeconds, int columns,
                           const Progress &progress, Wanted wanted, const std::function<void()> &afterImport,
                           const Recorded &recorded)
{
    auto state = std::make_unique<laps::LapState>();
    state->MinLapSeconds = minLapSeconds;
    state->ColumnsPerLine = columns;
    // No file is ever taken out again here.
    state->KeepRecordsForRemoval = false;
    qint64 records = 0;
    int done = 0;
    // The next file is read and checked on a second thread while this one is recorded and
    // sorted. Reading touches no state, and files are still taken, or refused, in order.
    std::future<laps::PreparedLapFile> next;
    // The bytes of a file are kept only if a recorder will take them; otherwise they would fill
    // memory for nothing.
    const laps::KeepBytes keep = recorded ? laps::KeepBytes::Yes : laps::KeepBytes::No;
    // The task refers to the caller's lapFiles instead of copying it. That holds even when the
    // loop below throws: next was made by std::async, so its destructor waits for the reading
    // thread before this function is left.
    const auto prepare = [&lapFiles, keep](std::size_t i) {
        return std::async(std::launch::async,
                          [&lapFiles, keep, i] { return laps::PrepareLapSource(lapFiles[i], keep); });
    };
    if (!lapFiles.empty())
        next = prepare(0);
    for (std::size_t i = 0; i < lapFiles.size(); ++i) {
        // Passes on an error of the reading thread, at the file's own turn. The following file is
        // started only after this, so no more than two prepared files exist at once: with three
        // files, 1 is read while 0 is recorded, and 2 is not begun until 1 has been fetched.
        const laps::PreparedLapFile file = next.get();
        if (i + 1 < lapFiles.size())
            next = prepare(i + 1);
        // Has to come before recording, while the state holds just the files before this one;
        // afterwards the file would be compared with itself.
        RefuseRepeatedLapFile(*state, file);
        records += laps::RecordLapFile(*state, file);
        if (recorded)
            recorded(file);
        laps::SortAllLaps(*state);
        if (progress)
            progress(++done, records);
    }
    if (afterImport)
        afterImport();
    Results results;
    results.totalLaps = state->TotalLaps;
    // Filled for every run, also when nothing is evaluated, since Run hands these counts to the
    // session in any case. Participant numbers start at 1.
    for (int n = 1; n <= laps::MaxParticipants; ++n)
        results.counts.recorded[n] = state->ParticipantTable[n].LapCount;
    // A listing alone needs no evaluation, so the clock times are not read and a time text that
    // cannot be understood does not stop it. The counted laps in results stay unset here.
    if (!wanted.summary && !wanted.protocol && !wanted.counts) {
        if (wanted.listing)
            results.listing = laps::BuildLapListing(*state);
        return results;
    }
    // The listing only reads the lap lists and the evaluation only writes CountedLaps, so the
    // two can run side by side.
    std::future<QStringList> listing;
    // The task reads the state by reference. listing is declared after state and so destroyed
    // before it, and its destructor waits for the thread, so the state outlives the reading.
    if (wanted.listing)
        listing = std::async(std::launch::async, [&state] { return laps::BuildLapListing(*state); });
    const platform::RegionalSettings regional = platform::RegionalSettings::fromSystem();
    try {
        // CountValidLaps comes first because it writes CountedLaps into the state, and LapCountsOf
        // and BuildSummaryReport are given nothing but that state. The protocol asks the rule
        // itself, so for a protocol alone this block is skipped.
        if (wanted.summary || wanted.counts) {
            evaluation::CountValidLaps(*state, regional);
            results.counts = sponsoring::LapCountsOf(*state);
        }
        if (wanted.summary)
            results.summary = evaluation::BuildSummaryReport(*state);
        if (wanted.protocol)
            results.protocol = BuildLapProtocol(*state, regional);
    } catch (platform::TimeTextError &error) {
        // Errors are rare, so the files are read once more to say where the text stands.
        if (std::optional<platform::TextPosition> where = laps::LocateLapTimeText(lapFiles, error.text()))
            error.setPosition(std::move(*where));
        if (listing.valid())
            listing.wait();
        // Throws on the same object, caught by reference, so the position set above reaches the
        // message that Run prints.
        throw;
    }
    // An exception from building the listing comes out here, once the evaluation has succeeded.
    if (listing.valid())
        results.listing = listing.get();
    return results;
}

// Returns ExitUsage for a wrong call, ExitFailed for an error in reading, evaluating or writing,
// and ExitOk otherwise; results go to out, while messages, warnings and progress go to err. The
// order of the steps carries the promise that a failure leaves the old output files alone: all
// reading and computing comes first, then staging, then standard output, then the receipts in the
// event, and the replacing of files last.
int Run(const QStringList &arguments, std::FILE *out, std::FILE *err)
{
    Options options;
    try {
        options = ParseArguments(arguments);
    } catch (const UsageError &e) {
        printText(err, QStringLiteral("sponsorenlauf-batch: %1\nAufruf: sponsorenlauf-batch --help\n").arg(e.message));
        return ExitUsage;
    }
    // Answered before any file is touched; with both options given, the help wins.
    if (options.help) {
        printText(out, UsageText());
        return ExitOk;
    }
    if (options.version) {
        printText(out, QStringLiteral("sponsorenlauf-batch %1\n").arg(QStringLiteral(SPONSORENLAUF_VERSION)));
        return ExitOk;
    }

    // Counts the files of the command line at first and is set again once the event has named its
    // own. The progress lambda holds it by reference and so shows the later number.
    qsizetype fileCount = options.lapFiles.size();
    // A progress line only for a person watching a terminal, and only once the run is slow.
    const bool terminal = platform::isTerminal(err);
    QElapsedTimer clock;
    clock.start();
    bool progressShown = false;
    // Each line starts with a carriage return and overwrites the one before. It has no line end,
    // hence the flush. An import that takes 400 ms shows nothing.
    const auto progress = [&](int filesDone, qint64 records) {
        if (!terminal || clock.elapsed() < 500)
            return;
        printText(
            err,
            QStringLiteral("\r%1 von %2 Dateien gelesen, %3 Datensätze").arg(filesDone).arg(fileCount).arg(records));
        std::fflush(err);
        progressShown = true;
    };
    // Ends the open progress line, so that the next message starts on a line of its own. Resetting
    // the flag makes a second call harmless: it is called after the import and again when an error
    // is caught.
    const auto endProgress = [&] {
        if (progressShown)
            printText(err, QStringLiteral("\n"));
        progressShown = false;
    };

    try {
        CheckFilesBeforeRun(options);
        Wanted wanted;
        wanted.listing = !options.listing.isEmpty();
        wanted.summary = !options.summary.isEmpty();
        wanted.protocol = !options.protocol.isEmpty();
        // Everything that rests on the settlement needs the counted laps. The steps below rely on
        // this: whenever one of these outputs is asked for, the settlement has been worked out.
        wanted.counts = options.settlement.anyOutput() || options.documents.anyOutput() || options.payments.anyOutput()
            || options.receipts.anyOutput();
        documents::DocumentTexts texts;
        // Issuing changes the event: a window that has it open would not see the receipts.
        std::optional<event::EventLock> receiptLock;
        // Taken before the event is read and held until this try block is left, so it covers both
        // the look at the receipts already issued and the recording of the new ones. Writing the
        // register alone changes nothing in the event and takes no lock.
        if (!options.receipts.issue.isEmpty())
            receiptLock.emplace(options.event.event);
        EventRun eventRun(options);
        for (const QString &line : eventRun.warnings())
            printText(err, line + u'\n');
        // Ends the run before anything is evaluated or staged; ParseArguments has refused other
        // outputs beside the suggestions.
        if (options.suggestClockOffsets) {
            QByteArray lines;
            for (const QString &line : SuggestClockOffsetLines(eventRun.lapSources()))
                lines += (line + u'\n').toUtf8();
            writeToStream(out, lines);
            return ExitOk;
        }
        session::EventSession &session = eventRun.session();
        fileCount = qsizetype(eventRun.lapSources().size());
        const Results results = EvaluateLapSources(
            eventRun.lapSources(), eventRun.minLapSeconds(), eventRun.columns(), progress, wanted,
            [&] {
                // Runs when all lap files are recorded and before their times are evaluated. A
                // fault in a lap file is therefore reported before one in the lists, and a fault
                // in the lists saves the evaluation.
                eventRun.readLists();
                texts = eventRun.readTexts();
                eventRun.readStatements();
                eventRun.readCashPayments();
                eventRun.readReceiptSettings();
                // Has to follow readReceiptSettings(), which provides the settings, and the
                // assignment of texts, which would overwrite the note.
                if (eventRun.receiptSettings().simplifiedNote && options.documents.anyOutput())
                    texts.donationNote = documents::SimplifiedDonationNote(eventRun.receiptSettings());
            },
            eventRun.recorder());
        endProgress();
        session.setRecordedLaps(results.counts.recorded);
        // The same condition under which EvaluateLapSources works out counted. For a listing or
        // protocol alone the session must not take the unset figures for a result.
        if (wanted.summary || wanted.counts)
            session.setCountedLaps(eventRun.minLapSeconds(), results.counts.counted);
        for (const QString &line : RunWarnings(options, session))
            printText(err, line + u'\n');

        // Every file is staged before any replaces its target, so a failure leaves no output.
        const std::pair<const QString *, QByteArray> outputs[] = {
            {&options.listing, wanted.listing ? output::EncodeTextLines(results.listing) : QByteArray()},
            {&options.summary, wanted.summary ? output::EncodeTextLines(results.summary) : QByteArray()},
            {&options.protocol, results.protocol},
        };
        // Settled once for the settlement files and the documents alike.
        sponsoring::Settlement settlement;
        // Stays empty otherwise, which does no harm: without counts no settlement file, document,
        // payment file or receipt was asked for.
        if (wanted.counts)
            settlement = session.settle();
        const auto settlementFiles = StageSettlementOutputs(options.settlement, settlement);
        // An event's sponsors keep their numbers, so their letters can name a reference.
        std::optional<payments::Ledger> ledger;
        // Issuing receipts uses the ledger further down without asking whether it is there, so
        // such a run must have an event; that receipts want the counts is settled above.
        if (wanted.counts && eventRun.hasEvent())
            ledger.emplace(session.ledger(settlement));
        // Without a ledger there is nothing to stage: CheckPaymentsHaveEvent has already refused
        // payment files without an event.
        const auto paymentFiles = ledger ? StagePaymentOutputs(options.payments, *ledger)
                                         : std::vector<std::unique_ptr<output::StagedFile>>();
        const auto documentFiles =
            StageDocumentOutputs(options.documents, texts, session, settlement, ledger ? &*ledger : nullptr);
        // Donation receipts: what is due, issued against the event's register.
        std::vector<std::unique_ptr<output::StagedFile>> receiptFiles;
        std::vector<event::StoredReceipt> newReceipts;
        if (options.receipts.anyOutput()) {
            // Starts as the receipts stored in the event. DueForCertification gets them to work
            // out what is still due, and the new ones are added below, so that a register written
            // in the same run lists both.
            std::vector<payments::IssuedReceipt> issued = session::FromStored(eventRun.storedReceipts());
            if (!options.receipts.issue.isEmpty()) {
                const payments::Certifiable due = session::DueForCertification(session, *ledger, issued);
                const QDate issueDate = options.receipts.date.value_or(QDate::currentDate());
                // The lambda limits the life of the Qt GUI to the making of the receipts.
                documents::IssuedBatch batch = [&] {
                    const documents::HeadlessGui gui;
                    return documents::IssueDueReceipts(due, issued, eventRun.receiptSettings(), issueDate);
                }();
                for (const QString &line : session::ReceiptWarnings(due, batch.withoutAddress))
                    printText(err, line + u'\n');
                // Having nothing due is no error: no PDF is staged, newReceipts stays empty, so
                // the event is not opened for writing, and a register asked for is still written.
                if (batch.receipts.empty()) {
                    printText(err, payments::NothingToCertifyText() + u'\n');
                } else {
                    receiptFiles.push_back(std::make_unique<output::StagedFile>(batch.pdf, options.receipts.issue));
                    newReceipts = session::ToStored(batch.receipts);
                    issued.insert(issued.end(), batch.receipts.begin(), batch.receipts.end());
                }
            }
            if (!options.receipts.registerCsv.isEmpty())
                receiptFiles.push_back(std::make_unique<output::StagedFile>(payments::EncodeReceiptRegister(issued),
                                                                            options.receipts.registerCsv));
        }
        // The documents' Qt start took the numeric format from the environment again.
        std::setlocale(LC_NUMERIC, "C");
        eventRun.stage(texts);
        std::vector<std::unique_ptr<output::StagedFile>> staged;
        for (const auto &[name, bytes] : outputs) {
            if (!name->isEmpty() && *name != QStringLiteral("-"))
                staged.push_back(std::make_unique<output::StagedFile>(bytes, *name));
        }
        // Written once all files are staged, so a failure in staging leaves standard output empty.
        // If this writing fails instead, no receipt is recorded yet and no file replaced. The
        // order of outputs is the order the usage text promises.
        for (const auto &[name, bytes] : outputs) {
            if (*name == QStringLiteral("-"))
                writeToStream(out, bytes);
        }
        // Borrowed pointers: the vectors filled above own the files and have to live until the
        // commit has run.
        std::vector<output::StagedFile *> all;
        using Staged = std::vector<std::unique_ptr<output::StagedFile>>;
        // std::as_const gives the two vectors that are not const the same pointer type as the
        // others, which the braced list needs.
        for (const Staged *files :
             {&std::as_const(staged), &settlementFiles, &paymentFiles, &documentFiles, &std::as_const(receiptFiles)}) {
            for (const auto &file : *files)
                all.push_back(file.get());
        }
        // The receipts are recorded before their PDF is put in place: one recorded but not written
        // can be written again from its stored copy, one written but not recorded would be issued
        // twice. One transaction: all of them or none.
        if (!newReceipts.empty()) {
            // Opened for writing only now and closed at the end of this block, before the new
            // files are put in place.
            event::EventFile file(options.event.event, event::EventFile::Access::ReadWrite);
            file.addReceipts(newReceipts);
        }
        // The new event is a new file: taken away again if the outputs cannot all be replaced.
        eventRun.commit();
        // Whatever goes wrong, the new event is withdrawn first, and the error then goes on to the
        // handlers below for its message and exit status. Receipts recorded above are not taken
        // back.
        try {
            output::Commit(std::move(all)).run();
        } catch (...) {
            eventRun.withdraw();
            throw;
        }
        return ExitOk;
    } catch (const UsageError &e) {
        // A clock correction for a file the event read does not hold either.
        printText(err, QStringLiteral("sponsorenlauf-batch: %1\nAufruf: sponsorenlauf-batch --help\n").arg(e.message));
        return ExitUsage;
    } catch (const platform::AppError &e) {
        endProgress();
        printText(err, platform::errorDisplayText(e.message()) + u'\n');
        // Only some errors know their place, such as a time text that EvaluateLapSources has
        // looked up in the lap files.
        if (e.position())
            printText(err, QStringLiteral("  in %1, %2\n").arg(e.position()->path, platform::LineText(*e.position())));
        // The pointer form of the cast gives null for any other error, so the hint follows just
        // this kind.
        if (dynamic_cast<const laps::ListAsLapFileError *>(&e) != nullptr)
            printText(err, laps::ListAsLapFileError::hint() + u'\n');
        return ExitFailed;
    } catch (const std::exception &e) {
        // Takes what is left, such as std::bad_alloc, whose text is plain bytes and not a QString.
        endProgress();
        printText(err, QString::fromLocal8Bit(e.what()) + u'\n');
        return ExitFailed;
    }
}

} // namespace batch
