#include "laps/lapfiletail.h"

#include "laps/textlines.h"
#include "platform/codepage.h"

#include <QStringDecoder>

#include <cstring>
#include <vector>

namespace laps {

namespace {

QByteArrayView markOf(QByteArrayView bytes)
{
    const auto starts = [bytes](const char *mark, qsizetype length) {
        return bytes.size() >= length && std::memcmp(bytes.data(), mark, std::size_t(length)) == 0;
    };
    if (starts("\xEF\xBB\xBF", 3))
        return bytes.first(3);
    if (starts("\xFF\xFE", 2) || starts("\xFE\xFF", 2))
        return bytes.first(2);
    return {};
}

} // namespace

LapFileTail::LapFileTail(QString path, QByteArray taken, qint32 clockOffsetSeconds)
    : path_(std::move(path)),
      taken_(std::move(taken)),
      clockOffsetSeconds_(clockOffsetSeconds)
{
    linesTaken_ = SplitTextLines(DecodeLapFileBytes(taken_)).size();
}

LapFileTail::Encoding LapFileTail::encodingOf(QByteArrayView bytes)
{
    const QByteArrayView mark = markOf(bytes);
    if (mark.size() == 3)
        return Encoding::Utf8;
    if (mark.size() == 2)
        return bytes[0] == '\xFF' ? Encoding::Utf16Le : Encoding::Utf16Be;
    return Encoding::Ansi;
}

QString LapFileTail::decode(QByteArrayView bytes, Encoding encoding) const
{
    // Lines after the first are decoded as the file's own; a mark in front makes the import's
    // decoder read them so, without a mark of their own.
    switch (encoding) {
    case Encoding::Utf8:
        return DecodeLapFileBytes(QByteArray("\xEF\xBB\xBF") + bytes.toByteArray());
    case Encoding::Utf16Le:
        return DecodeLapFileBytes(QByteArray("\xFF\xFE") + bytes.toByteArray());
    case Encoding::Utf16Be:
        return DecodeLapFileBytes(QByteArray("\xFE\xFF") + bytes.toByteArray());
    case Encoding::Ansi:
        break;
    }
    return platform::decodeAnsi(bytes);
}

LapFileTail::Step LapFileTail::next(QByteArrayView file) const
{
    Step step;
    const QByteArrayView taken(taken_);
    if (file.size() < taken.size()) {
        step.fault = Fault::Shrunk;
        step.message = QStringLiteral("Die Datei %1 ist kürzer geworden, als sie schon gelesen war").arg(path_);
        return step;
    }
    if (file.first(taken.size()) != taken) {
        step.fault = Fault::Changed;
        step.message = QStringLiteral("In der Datei %1 haben sich schon gelesene Zeilen geändert").arg(path_);
        return step;
    }

    const Encoding encoding = encodingOf(taken.isEmpty() ? file : taken);
    const int unit = encoding == Encoding::Utf16Le || encoding == Encoding::Utf16Be ? 2 : 1;
    const auto at = [&](qsizetype i) -> char16_t {
        if (unit == 1)
            return char16_t(static_cast<unsigned char>(file[i]));
        const auto hi = static_cast<unsigned char>(file[encoding == Encoding::Utf16Be ? i : i + 1]);
        const auto lo = static_cast<unsigned char>(file[encoding == Encoding::Utf16Be ? i + 1 : i]);
        return char16_t((hi << 8) | lo);
    };

    qsizetype start = taken.isEmpty() ? markOf(file).size() : taken.size();
    // A CR taken last may have been the first half of a CR LF.
    qsizetype skipped = start;
    if (!taken.isEmpty() && start + unit <= file.size() && at(start) == u'\n'
        && ((unit == 1 && taken.back() == '\r') || (unit == 2 && taken.size() >= 2 && at(taken.size() - 2) == u'\r'))) {
        skipped += unit;
    }

    // Where each complete line ends, its break included; a NUL ends what can be taken, as it
    // ends an import's text (a share may show zeros where data is still on its way).
    std::vector<qsizetype> ends;
    for (qsizetype i = skipped; i + unit <= file.size(); i += unit) {
        const char16_t c = at(i);
        if (c == 0)
            break;
        if (c != u'\r' && c != u'\n')
            continue;
        if (c == u'\r' && i + 2 * unit <= file.size() && at(i + unit) == u'\n')
            i += unit;
        ends.push_back(i + unit);
    }

    const qsizetype end = ends.empty() ? skipped : ends.back();
    step.bytes = file.sliced(taken.size(), end - taken.size()).toByteArray();
    if (ends.empty())
        return step;

    // The first step takes the mark too; the import's decoder reads it.
    const QByteArrayView lineBytes = file.sliced(skipped, end - skipped);
    const QString text = taken.isEmpty() ? DecodeLapFileBytes(file.first(end)) : decode(lineBytes, encoding);
    TextLines lines = SplitTextLines(text);
    if (lines.size() != qsizetype(ends.size())) {
        // Only UTF-8 that does not decode gets here: the import would take nothing of it.
        step.bytes.clear();
        step.fault = Fault::BadLine;
        step.message = QStringLiteral("Die Zeilen sind kein gültiger UTF-8-Text");
        step.position = platform::TextPosition{path_, linesTaken_ + 1};
        return step;
    }
    try {
        step.lines = PrepareLapLines(path_, lines, clockOffsetSeconds_, linesTaken_ + 1);
    } catch (const platform::AppError &error) {
        step.fault = Fault::BadLine;
        step.message = error.message();
        step.position = error.position();
        const qsizetype good = error.position() ? error.position()->line - linesTaken_ - 1 : 0;
        if (good <= 0) {
            // Nothing whole to take; a CR LF's LF still is.
            step.bytes = file.sliced(taken.size(), skipped - taken.size()).toByteArray();
            return step;
        }
        step.bytes = file.sliced(taken.size(), ends[std::size_t(good - 1)] - taken.size()).toByteArray();
        const qsizetype cut = qsizetype(lines[good].data() - lines.text().data());
        step.lines = PrepareLapLines(path_, SplitTextLines(text.left(cut)), clockOffsetSeconds_, linesTaken_ + 1);
    }
    return step;
}

LapFileTail::Step LapFileTail::poll() const
{
    try {
        return next(ReadFileBytes(path_));
    } catch (const platform::AppError &error) {
        Step step;
        step.fault = Fault::Unreadable;
        step.message = error.message();
        return step;
    }
}

void LapFileTail::advance(const Step &step)
{
    taken_.append(step.bytes);
    if (step.lines)
        linesTaken_ += step.lines->lines.size();
}

} // namespace laps
