#pragma once

#include "laps/lapimport.h"
#include "platform/errors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace laps {

// Follows a lap file that a station is still writing: each step takes the complete lines
// (ending in a line break) that came after the ones taken before, and leaves a last half line
// for the next step. The encoding is the one the file's first bytes give, as for an import.
//
// What it has taken is the file's first bytes; they, the path and the clock offset are all it
// needs to go on later (an event file keeps exactly these bytes as the file's copy).
class LapFileTail {
public:
    enum class Fault {
        None,
        Shrunk,     // the file is shorter than what was taken
        Changed,    // the bytes taken differ from the file's first bytes now
        BadLine,    // a line does not import; the lines before it are in the step
        Unreadable, // the file cannot be read now (gone, share away); may pass
    };

    struct Step {
        QByteArray bytes;                     // to append to the bytes taken; may hold no whole line
        std::optional<PreparedLapFile> lines; // the new lines, checked; set when bytes is not empty
        Fault fault = Fault::None;
        QString message; // of the fault, as the import would word it
        std::optional<platform::TextPosition> position;
    };

    explicit LapFileTail(QString path, QByteArray taken = {}, qint32 clockOffsetSeconds = 0);

    // What the file's bytes as they are now add to the bytes taken; changes nothing.
    Step next(QByteArrayView fileBytes) const;
    // The same, reading the file.
    Step poll() const;
    // Takes a step's bytes and lines as taken.
    void advance(const Step &step);

    const QString &path() const { return path_; }
    const QByteArray &taken() const { return taken_; }
    qint64 linesTaken() const { return linesTaken_; }
    qint32 clockOffsetSeconds() const { return clockOffsetSeconds_; }

private:
    enum class Encoding { Ansi, Utf8, Utf16Le, Utf16Be };
    static Encoding encodingOf(QByteArrayView bytes);
    QString decode(QByteArrayView bytes, Encoding encoding) const;

    QString path_;
    QByteArray taken_;
    qint64 linesTaken_ = 0;
    qint32 clockOffsetSeconds_ = 0;
};

} // namespace laps
