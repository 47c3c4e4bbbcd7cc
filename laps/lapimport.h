#pragma once

#include "laps/laptable.h"
#include "laps/textlines.h"
#include "platform/errors.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace laps {

// Reads a participant number field: leading blanks, an optional sign, then decimal digits or
// "$", "x", "X", "0x", "0X" and hexadecimal digits, up to the end of the field. Anything else
// fails with platform::ConversionError "''%s'' ist kein gültiger Integer-Wert".
qint32 ParseParticipantNumber(QStringView field);

// The fields of one lap line, each as many characters as the line has.
struct LapLineFields {
    QStringView number; // positions 1-4
    QStringView time;   // positions 8-15
    QStringView mark;   // position 19
};
LapLineFields SplitLapLine(QStringView line);

// A participant number that cannot be read in a file whose first line holds ';' or a TAB: most
// likely a list chosen in place of a lap file. The message is the number's own; hint() is the
// further line that says where lists are loaded.
class ListAsLapFileError : public platform::ConversionError {
public:
    using ConversionError::ConversionError;
    static QString hint();
};

// A lap file read, cut into lines and with every participant number checked; it touches no
// state, so it can be made ahead of time. A bad number fails with its message and the file and
// line as the error's position (a ListAsLapFileError when the file looks like a list); an
// unreadable file with the open error.
struct PreparedLapFile {
    QString path;
    TextLines lines;
    std::vector<qint16> numbers;   // one per line
    std::uint64_t contentHash = 0; // of the decoded text, to recognise the same content again
    QByteArray bytes;              // as read, when asked to keep them (to store them in an event)
    qint32 clockOffsetSeconds = 0; // applied to the time texts in lines already
};
enum class KeepBytes { No, Yes };
// With a clock offset (see laps/clockoffset.h) every time text is shifted by it; a line is
// checked number first, then time text, so the first faulty line is the one reported.
PreparedLapFile PrepareLapFile(const QString &path, KeepBytes keep = KeepBytes::No, qint32 clockOffsetSeconds = 0);

// The same for bytes read before, such as an event file's copy of a lap file: the same checks
// and messages, with name (the stored file's name) as the position. The result shares the
// bytes.
PreparedLapFile PrepareLapBytes(const QString &name, const QByteArray &bytes, qint32 clockOffsetSeconds = 0);

// The same for lines cut already, the first of which is line firstLine of the file at path
// (lines that followed the ones taken before). No bytes are kept.
PreparedLapFile PrepareLapLines(const QString &path, TextLines lines, qint32 clockOffsetSeconds = 0,
                                qint64 firstLine = 1);

// A lap file to import: read from the path `name`, or, when bytes are given, those bytes
// under that name, with its time texts moved by the clock offset.
struct LapSource {
    QString name;
    std::optional<QByteArray> bytes;
    qint32 clockOffsetSeconds = 0;
};
PreparedLapFile PrepareLapSource(const LapSource &source, KeepBytes keep = KeepBytes::No);

// Records every line of the file and notes the file in state.ImportedFiles; nothing is sorted.
// Returns the number of lines taken. The file is taken whole or not at all.
qint32 RecordLapFile(LapState &state, const PreparedLapFile &file);

// Prepares, records and sorts one file: what "Datei hinzufügen" does after the dialog. Returns
// the number of lines taken; state.TotalLaps holds the new total. On an error nothing changes.
qint32 ImportChosenLapFile(LapState &state, const QString &path);

// The index in state.ImportedFiles of a file with this path or this content, if any.
std::optional<std::size_t> FindImportedFile(const LapState &state, const PreparedLapFile &file);

// Takes the records of state.ImportedFiles[index] out again: the table, TotalLaps and the list
// of files are then what importing the other files in their order would have given. Needs
// KeepRecordsForRemoval. Evaluation results (CountedLaps) are left for the next evaluation.
void RemoveLapFile(LapState &state, std::size_t index);

// The first record, in import order, whose time text is exactly `text`: the file and line.
// Needs KeepRecordsForRemoval; nothing when no record has it.
std::optional<platform::TextPosition> LocateLapTimeText(const LapState &state, QStringView text);

// The same, found by reading the files again (for a state that keeps no records). Files that
// cannot be read any more are passed over.
std::optional<platform::TextPosition> LocateLapTimeText(const QStringList &paths, QStringView text);
std::optional<platform::TextPosition> LocateLapTimeText(const std::vector<LapSource> &sources, QStringView text);

// Back to the state at start: no laps, no files, no counts; the settings stay.
void ClearLaps(LapState &state);

} // namespace laps
