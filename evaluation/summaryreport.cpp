#include "evaluation/summaryreport.h"

#include <algorithm>
#include <array>

namespace evaluation {

namespace {

// Appends value in decimal, zero-filled to at least minDigits digits; value is not negative.
void appendZeroFilled(QString &out, qint64 value, int minDigits)
{
    std::array<char16_t, 20> digits{};
    int count = 0;
    do {
        digits[std::size_t(count++)] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = count; i < minDigits; ++i)
        out.append(u'0');
    while (count > 0)
        out.append(QChar(digits[std::size_t(--count)]));
}

// One section: entries are appended as they come, and a line is complete once the entries so
// far are a multiple of the line width.
class Section {
public:
    Section(QStringList &report, qint32 columns) : report_(report), columns_(columns) {}

    void add(int number, qint64 count)
    {
        appendZeroFilled(pending_, number, 4);
        pending_.append(u' ');
        appendZeroFilled(pending_, count, 2);
        pending_.append(u"  ");
        ++entries_;
    }
    // Called after every participant number, whether or not it gave an entry.
    void wrap()
    {
        if (entries_ % columns_ == 0 && !pending_.isEmpty())
            flush();
    }
    void finish()
    {
        if (!pending_.isEmpty())
            flush();
    }

private:
    void flush()
    {
        report_.append(pending_);
        pending_.clear();
    }

    QStringList &report_;
    const qint32 columns_;
    QString pending_;
    qint32 entries_ = 0;
};

} // namespace

QStringList BuildSummaryReport(const laps::LapState &state)
{
    // The window keeps ColumnsPerLine at 1 or more; a smaller value must not divide by zero.
    const qint32 columns = std::max<qint32>(state.ColumnsPerLine, 1);
    QStringList report;
    report.append(QStringLiteral("Bei folgenden Teilnehmern wurden Runden wegen Unregelmäßigkeiten nicht gezählt:"));
    report.append(QString());

    qint64 uncounted = 0;
    qint64 lapTotal = 0;
    Section missing(report, columns);
    for (int n = 1; n <= laps::MaxParticipants; ++n) {
        const qint32 lapCount = state.ParticipantTable[n].LapCount;
        lapTotal += lapCount;
        const qint64 notCounted = qint64(lapCount) - state.CountedLaps[n];
        if (notCounted > 0) {
            missing.add(n, notCounted);
            uncounted += notCounted;
        }
        missing.wrap();
    }
    missing.finish();

    report.append(QString());
    report.append(QStringLiteral("Insgesamt wurden ") + QString::number(uncounted) + QStringLiteral(" von ")
                  + QString::number(lapTotal) + QStringLiteral("  Runden nicht gewertet."));
    report.append(QString());
    report.append(QStringLiteral("Hier die gewerteten Runden der Teilnehmer:"));
    report.append(QString());

    Section counted(report, columns);
    for (int n = 1; n <= laps::MaxParticipants; ++n) {
        const qint32 count = state.CountedLaps[n];
        if (count > 0)
            counted.add(n, count);
        counted.wrap();
    }
    counted.finish();
    return report;
}

} // namespace evaluation
