/*
 * Sums the per-participant counts into one LapFigures and derives from it the percentage, the
 * warning decision and the German texts. The functions share no state, and the text functions do
 * not check WarnsAboutMinimum themselves, so the caller decides when a warning or question
 * applies.
 */
#include "evaluation/evaluationfigures.h"

namespace evaluation {

LapFigures FiguresOfCounts(qint32 minLapSeconds, const laps::ByParticipant<qint32> &recorded,
                           const laps::ByParticipant<qint32> &counted)
{
    LapFigures figures;
    figures.minLapSeconds = minLapSeconds;
    // Participant numbers start at 1 and include MaxParticipants; index 0 is not summed.
    for (int n = 1; n <= laps::MaxParticipants; ++n) {
        figures.passages += recorded[n];
        figures.counted += counted[n];
    }
    return figures;
}

int UncountedPercent(const LapFigures &figures)
{
    if (figures.passages <= 0)
        return 0;
    // Half up in whole numbers: (200 u + p) / 2p rounds 100 u / p.
    return int((200 * figures.uncounted() + figures.passages) / (2 * figures.passages));
}

bool WarnsAboutMinimum(const LapFigures &figures)
{
    // 1 of 4 gives 4 > 4, so no warning; 251 of 1000 warns although UncountedPercent shows 25.
    return figures.passages > 0 && 4 * figures.uncounted() > figures.passages;
}

QString GermanNumber(qint64 value)
{
    // Negating as unsigned keeps the smallest qint64 from overflowing.
    const QString digits = QString::number(value < 0 ? 0 - quint64(value) : quint64(value));
    QString out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (value < 0)
        out += u'-';
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // For "1262" the point falls before index 1, where three digits remain; i > 0 prevents a
        // leading point in "262".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += u'.';
        out += digits[i];
    }
    return out;
}

QString LapFiguresText(const LapFigures &figures)
{
    return QStringLiteral("Bei %1 s gezählt: %2 von %3 %4")
        .arg(figures.minLapSeconds)
        .arg(GermanNumber(figures.counted), GermanNumber(figures.passages),
             figures.passages == 1 ? QStringLiteral("Durchgang") : QStringLiteral("Durchgängen"));
}

QString MinimumWarningText(const LapFigures &figures)
{
    return QStringLiteral("Achtung: Bei %1 s zählen %2 % der Durchgänge nicht. Mindestrundenzeit prüfen "
                          "(Auswertung → Mindestrundenzeit wählen…)")
        .arg(figures.minLapSeconds)
        .arg(UncountedPercent(figures));
}

QString MinimumQuestionText(const LapFigures &figures)
{
    // Each arg call fills the lowest markers left, so the order of calls must follow %1 to %4.
    return QStringLiteral("Bei der Mindestrundenzeit von %1 s zählen %2 % der Durchgänge nicht (%3 von %4), "
                          "Runden und Beträge fallen entsprechend kleiner aus. Bitte die Mindestrundenzeit prüfen "
                          "(Auswertung → Mindestrundenzeit wählen…).\n\nTrotzdem speichern?")
        .arg(figures.minLapSeconds)
        .arg(UncountedPercent(figures))
        .arg(GermanNumber(figures.uncounted()), GermanNumber(figures.passages));
}

} // namespace evaluation
