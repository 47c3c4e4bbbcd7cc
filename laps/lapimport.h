#pragma once

#include "laps/laptable.h"
#include "laps/textlines.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace laps {

// What the import needs of the window (or of a batch run or a test).
class ImportView {
public:
    virtual ~ImportView() = default;
    // Shows the open dialog starting in startFolder; the chosen full path, or nothing if cancelled.
    virtual std::optional<QString> chooseLapFile(const QString &startFolder) = 0;
    virtual void appendLoadedFile(const QString &fileName) = 0;
    virtual void showLapTotal(qint32 totalLaps) = 0;
    virtual void replaceListing(const QStringList &lines) = 0;
};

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

// Imports one lap file chosen through view. The file is taken whole or not at all: every
// line's number is checked before anything is recorded, so a bad line or an unreadable file
// leaves the table, TotalLaps and the window as they were.
void ImportLapFile(LapState &state, ImportView &view, const QString &programFolder);

// A lap file read, cut into lines and with every participant number checked; it touches no
// state, so it can be made ahead of time. Fails as the import does.
struct PreparedLapFile {
    QString path;
    TextLines lines;
    std::vector<qint16> numbers; // one per line
};
PreparedLapFile PrepareLapFile(const QString &path);

// Lists the file, counts its lines and records every one of them; returns the number of lines.
qsizetype RecordLapFile(LapState &state, ImportView &view, const PreparedLapFile &file);

// The import of an already chosen file, without the dialog; returns the number of lines.
qsizetype ImportChosenLapFile(LapState &state, ImportView &view, const QString &path);

} // namespace laps
