#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace platform {

// Where in an input file an error was found: the path as the user gave it, and the physical
// line, counted from 1. In a list exported from a spreadsheet a quoted field may span several
// lines; tableRow is then the spreadsheet's row, counted from 1 (0: not a table).
struct TextPosition {
    QString path;
    qint64 line = 0;
    qint64 tableRow = 0;
};

// "Zeile 8", or "Zeile 8 (Zeile 5 der Tabelle)" when the spreadsheet's row differs from the line.
QString LineText(const TextPosition &position);

// Every failure the user sees is one of these. Only the boundary where an event handler or the
// batch tool's main is entered catches them; the message is shown as it stands.
class AppError : public std::exception {
public:
    explicit AppError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString &message() const noexcept { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }

    // Set by whoever knows the file and line, on the way out; the message itself stays as it is.
    const std::optional<TextPosition> &position() const noexcept { return position_; }
    void setPosition(TextPosition position) { position_ = std::move(position); }

private:
    QString message_;
    QByteArray utf8_;
    std::optional<TextPosition> position_;
};

// A text that cannot be read as a number or a time of day.
class ConversionError : public AppError {
public:
    using AppError::AppError;
};

// A lap time text that is not a valid time of day; carries the text so that the record it
// came from can be found.
class TimeTextError : public ConversionError {
public:
    TimeTextError(QString message, QString text) : ConversionError(std::move(message)), text_(std::move(text)) {}
    const QString &text() const noexcept { return text_; }

private:
    QString text_;
};

// A file that cannot be opened for reading.
class FileOpenError : public AppError {
public:
    using AppError::AppError;
};

// A file that cannot be created or opened for writing.
class FileCreateError : public AppError {
public:
    using AppError::AppError;
};

// Writing to an opened file failed ("Stream-Schreibfehler").
class StreamWriteError : public AppError {
public:
    using AppError::AppError;
};

// The operating system's description of errno `code` in the user's language, with trailing
// blanks, control characters (line ends included) and full stops removed.
QString systemErrorText(int code);

// The message as the user sees it: a "." is appended when the last character's code lies
// above that of the full stop (a letter, a digit, "?" or ":"), never after ".", "!", ")" or a
// blank. An empty message stays empty.
QString errorDisplayText(const QString &message);

// Removes trailing blanks, control characters and full stops.
QString trimErrorText(QString text);

} // namespace platform
