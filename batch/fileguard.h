#pragma once

#include "laps/lapimport.h"
#include "laps/laptable.h"

#include <QString>
#include <QStringList>

namespace batch {

struct Options;

// Every file the run reads, in the order it reads them: the lap files, the Teilnehmerliste,
// the Sponsorenliste, the closing texts, the bank statements. An option that reads a file adds
// it here.
QStringList InputFiles(const Options &options);

// Every file the run writes, named as the run names it in messages: standard output ("-") left
// out, a settlement folder as its three tables.
QStringList OutputFiles(const Options &options);

// The tables a settlement folder receives.
const QStringList &SettlementCsvNames();
// The tables a payments folder receives.
const QStringList &PaymentCsvNames();

// "-" for an output that can only be a file (the workbook, the settlement folder, the PDFs)
// gives UsageError instead of a file named "-".
void RefuseStandardOutput(const Options &options);

// Checks made before anything is read or written; each throws platform::AppError:
// - an output that is an input: "Die Ausgabe "X" würde die Eingabe "Y" überschreiben" (X, Y as
//   given). Files are compared, not names: another path or a hard or symbolic link to an input
//   is that input. An output that does not exist yet is no input.
// - an output named twice, also through another path or a link, or as a table of a settlement
//   folder: "Die Ausgabe "X" ist mehrfach angegeben" (X the second name).
// - an output that is an existing folder (also through a link): "Die Ausgabe "X" ist ein Ordner;
//   bitte einen Dateinamen angeben" (X as given).
// - a lap file named twice, compared as files: "Die Datei "X" ist bereits als N. Datei angegeben"
//   (X the second name, N the first one's place among the lap files, from 1).
// Character devices (/dev/null) are never files that get overwritten and pass every check.
void CheckFilesBeforeRun(const Options &options);

// The same lap file content under another name, checked as each file is imported: refused with
// the message above when `file` has the text of a file recorded in `state` before (as the window
// recognises a repeated import). A file without lines doubles nothing and passes.
void RefuseRepeatedLapFile(const laps::LapState &state, const laps::PreparedLapFile &file);

} // namespace batch
