/*
 * Guards the files of a run: an output must not overwrite an input or another output, and a lap
 * file must not count twice. Input and output names are first gathered from the options, then
 * compared by file identity, so different spellings of one file are recognised before anything is
 * written. Copies of a lap file have identities of their own and are found later by content, while
 * the files are imported.
 */
#include "batch/fileguard.h"

#include "batch/batchrun.h"
#include "output/inputguard.h"
#include "platform/errors.h"
#include "platform/system.h"

#include <QDir>

#include <optional>
#include <vector>

namespace batch {

namespace {

const QString kStandardOutput = QStringLiteral("-");

using Identity = output::FileIdentity;

// Takes a zero-based index and counts from one in the message: index 0 is reported as "1. Datei".
[[noreturn]] void refuseRepeated(const QString &second, qsizetype firstIndex)
{
    throw platform::AppError(
        QStringLiteral("Die Datei \"%1\" ist bereits als %2. Datei angegeben").arg(second).arg(firstIndex + 1));
}

} // namespace

// The lap files must stay at the front in their given order: CheckFilesBeforeRun uses one index
// for both this list and options.lapFiles.
QStringList InputFiles(const Options &options)
{
    QStringList inputs = options.lapFiles;
    for (const QString *list : {&options.event.event, &options.settlement.participants, &options.settlement.sponsors,
                                &options.documents.letterTextFile, &options.documents.zeroLetterTextFile,
                                &options.documents.reminderTextFile, &options.receipts.settingsFile}) {
        if (!list->isEmpty())
            inputs.append(*list);
    }
    inputs.append(options.payments.statements);
    if (!options.payments.cashFile.isEmpty())
        inputs.append(options.payments.cashFile);
    return inputs;
}

// The list is built at the first call and shared from then on. OutputFiles checks just the names
// listed here, so a further CSV file written to the folder has to be added.
const QStringList &SettlementCsvNames()
{
    static const QStringList names{QStringLiteral("teilnehmer.csv"), QStringLiteral("sponsoren.csv"),
                                   QStringLiteral("klassen.csv")};
    return names;
}

const QStringList &PaymentCsvNames()
{
    static const QStringList names{QStringLiteral("zahlungen.csv"), QStringLiteral("buchungen.csv")};
    return names;
}

QStringList OutputFiles(const Options &options)
{
    QStringList outputs;
    // These three may go to standard output; "-" is then no file and has nothing to compare.
    for (const QString *file : {&options.listing, &options.summary, &options.protocol}) {
        if (!file->isEmpty() && *file != kStandardOutput)
            outputs.append(*file);
    }
    if (!options.settlement.csvFolder.isEmpty()) {
        // Spelled as the settlement's own messages spell them.
        const QDir folder(options.settlement.csvFolder);
        // The folder stands for the files written into it: "aus" becomes "aus/teilnehmer.csv" and
        // so on, so an input lying in that folder is noticed.
        for (const QString &name : SettlementCsvNames())
            outputs.append(folder.filePath(name));
    }
    if (!options.payments.csvFolder.isEmpty()) {
        const QDir folder(options.payments.csvFolder);
        for (const QString &name : PaymentCsvNames())
            outputs.append(folder.filePath(name));
    }
    // A "-" is not left out here; for the workbooks and the documents RefuseStandardOutput turns
    // it down.
    for (const QString *file :
         {&options.settlement.workbook, &options.documents.certificates, &options.documents.letters,
          &options.documents.reminders, &options.documents.cashLists, &options.payments.workbook,
          &options.event.newEvent, &options.receipts.issue, &options.receipts.registerCsv}) {
        if (!file->isEmpty())
            outputs.append(*file);
    }
    return outputs;
}

void RefuseStandardOutput(const Options &options)
{
    const std::pair<const char *, const QString *> fileOnly[] = {
        {"--settlement-csv", &options.settlement.csvFolder}, {"--settlement", &options.settlement.workbook},
        {"--certificates", &options.documents.certificates}, {"--letters", &options.documents.letters},
        {"--reminders", &options.documents.reminders},       {"--payments-csv", &options.payments.csvFolder},
        {"--payments", &options.payments.workbook},          {"--cash-lists", &options.documents.cashLists},
    };
    for (const auto &[option, value] : fileOnly) {
        // Only the bare "-" is refused, so "./-" still reaches a file or folder of that name, as
        // the message suggests.
        if (*value != kStandardOutput)
            continue;
        // Compares addresses, not texts: every value that gets here reads "-", so only the field
        // it points to tells a folder option from a file option.
        const bool folder = value == &options.settlement.csvFolder || value == &options.payments.csvFolder;
        throw UsageError{QStringLiteral("Die Option %1 kann nicht auf die Standardausgabe (\"-\") schreiben; bitte %2 "
                                        "angeben (%3 namens \"-\" als \"./-\")")
                             .arg(QString::fromLatin1(option),
                                  folder ? QStringLiteral("einen Ordner") : QStringLiteral("einen Dateinamen"),
                                  folder ? QStringLiteral("einen Ordner") : QStringLiteral("eine Datei"))};
    }
}

// Throws at the first conflict found. Inputs and outputs are compared first, then the outputs
// among themselves, then folders are looked for, and last come repeated lap files.
void CheckFilesBeforeRun(const Options &options)
{
    const QStringList inputs = InputFiles(options);
    const QStringList outputs = OutputFiles(options);
    // Identities are kept at the same positions as the names, with an empty entry where none could
    // be determined.
    std::vector<std::optional<Identity>> inputIds;
    for (const QString &input : inputs)
        inputIds.push_back(output::IdentityOf(input, false));
    std::vector<std::optional<Identity>> outputIds;
    for (const QString &name : outputs)
        outputIds.push_back(output::IdentityOf(name, true));

    for (qsizetype o = 0; o < outputs.size(); ++o) {
        // Two empty optionals compare equal, so without this an output and an input that both lack
        // an identity would pass for the same file. The loops below skip for the same reason.
        if (!outputIds[std::size_t(o)])
            continue;
        for (qsizetype i = 0; i < inputs.size(); ++i) {
            if (inputIds[std::size_t(i)] == outputIds[std::size_t(o)])
                throw platform::AppError(output::OverwritesInputText(outputs[o], inputs[i]));
        }
    }
    // Each output is compared with those before it, so the message names the later spelling.
    for (qsizetype o = 1; o < outputs.size(); ++o) {
        if (!outputIds[std::size_t(o)])
            continue;
        for (qsizetype earlier = 0; earlier < o; ++earlier) {
            if (outputIds[std::size_t(earlier)] == outputIds[std::size_t(o)])
                throw platform::AppError(QStringLiteral("Die Ausgabe \"%1\" ist mehrfach angegeben").arg(outputs[o]));
        }
    }
    // Otherwise each writer would report it in its own words, and a new event as a file that
    // exists already.
    for (const QString &output : outputs) {
        platform::FileStatus st;
        // A name whose status cannot be read, such as a file yet to be created, passes.
        if (platform::fileStatus(platform::nativeName(output), st) == 0 && st.kind == platform::FileKind::Directory)
            throw platform::AppError(
                QStringLiteral("Die Ausgabe \"%1\" ist ein Ordner; bitte einen Dateinamen angeben").arg(output));
    }
    // The lap files lead the inputs.
    for (qsizetype k = 1; k < options.lapFiles.size(); ++k) {
        if (!inputIds[std::size_t(k)])
            continue;
        for (qsizetype earlier = 0; earlier < k; ++earlier) {
            if (inputIds[std::size_t(earlier)] == inputIds[std::size_t(k)])
                refuseRepeated(options.lapFiles[k], earlier);
        }
    }
}

// Compares a prepared file with those already in the state, so it must run before the file itself
// is added there.
void RefuseRepeatedLapFile(const laps::LapState &state, const laps::PreparedLapFile &file)
{
    // Files without lines all have the same content, so several of them are not taken as repeats.
    if (file.lines.size() == 0)
        return;
    const std::optional<std::size_t> known = laps::FindImportedFile(state, file);
    if (!known)
        return;
    const QString &earlier = state.ImportedFiles[*known].path;
    // The hash found it; the text decides, read once more (this happens only for a repeat).
    if (earlier != file.path && laps::PrepareLapFile(earlier).lines.text() != file.lines.text())
        return;
    refuseRepeated(file.path, qsizetype(*known));
}

} // namespace batch
