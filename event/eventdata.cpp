/*
 * Looks up event settings, words the message for a damaged file, makes and checks event codes, and
 * numbers sponsors. These parts share no state. Settings stay text until a number is asked for.
 * Sponsor numbers remain stable only if the caller passes the previous result back in as known.
 */
#include "event/eventdata.h"

#include "platform/errors.h"

#include <QHash>
#include <QRandomGenerator>

#include <algorithm>

namespace event {

std::optional<QString> EventContents::setting(QStringView key) const
{
    const auto it = settings.constFind(key.toString());
    if (it == settings.constEnd())
        return std::nullopt;
    return *it;
}

// Text that is no decimal int, such as "12a" or an empty one, gives nothing, just like an absent
// key. Ranges are not checked here.
std::optional<int> EventContents::intSetting(QStringView key) const
{
    const std::optional<QString> text = setting(key);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const int value = text->toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString DamagedFileText(const DamagedFile &file)
{
    QString what;
    switch (file.kind) {
    case StoredKind::LapFile:
        what = QStringLiteral("Rundendatei");
        break;
    case StoredKind::ParticipantList:
        what = QStringLiteral("Teilnehmerliste");
        break;
    case StoredKind::SponsorList:
        what = QStringLiteral("Sponsorenliste");
        break;
    case StoredKind::Statement:
        what = QStringLiteral("Kontoauszug");
        break;
    }
    const QString subject =
        file.kind == StoredKind::Statement ? QStringLiteral("Der gespeicherte") : QStringLiteral("Die gespeicherte");
    // All four values go in with one arg() call, so a file name containing "%4" is not itself
    // replaced.
    return QStringLiteral("%1 %2 \"%3\" ist beschädigt. %4").arg(subject, what, file.name, file.cause);
}

bool IsValidEventCode(QStringView code)
{
    // The comparison is case-sensitive, so a code typed in lower case is invalid.
    return code.size() == EventCodeLength
        && std::all_of(code.begin(), code.end(), [](QChar c) { return EventCodeAlphabet.contains(c); });
}

QString NewEventCode()
{
    QString code;
    // bounded() excludes its upper limit, so the index stays within the alphabet.
    for (qsizetype i = 0; i < EventCodeLength; ++i)
        code += EventCodeAlphabet[qsizetype(QRandomGenerator::system()->bounded(quint32(EventCodeAlphabet.size())))];
    return code;
}

// With numbers 1 and 3 known, a new sponsor gets 4, and 2 stays unused.
std::vector<NumberedSponsor> NumberSponsors(const std::vector<NumberedSponsor> &known,
                                            const std::vector<SponsorKey> &listInOrder)
{
    std::vector<NumberedSponsor> numbers = known;
    QHash<QPair<QString, QString>, int> numberOf;
    int highest = 0;
    for (const NumberedSponsor &entry : known) {
        numberOf.insert({entry.sponsor.name, entry.sponsor.address}, entry.number);
        highest = std::max(highest, entry.number);
    }
    // Counted from the highest number ever given, so a number whose sponsor left the list is
    // never given to another.
    int next = highest + 1;
    for (const SponsorKey &sponsor : listInOrder) {
        const QPair<QString, QString> key(sponsor.name, sponsor.address);
        if (numberOf.contains(key))
            continue;
        // Entered at once, so a second appearance in the same list is skipped.
        numberOf.insert(key, next);
        numbers.push_back({next, sponsor});
        ++next;
    }
    // next - 1 is the highest number needed, not the count of sponsors: from 9998, two new ones
    // need 10000 and fail. known is untouched then.
    if (next - 1 > MaxSponsors)
        throw platform::AppError(
            QStringLiteral("Für die Sponsoren dieser Liste reichen die Sponsornummern nicht: Eine Veranstaltung "
                           "vergibt höchstens %2 Nummern, nötig wären %1.")
                .arg(next - 1)
                .arg(MaxSponsors));
    std::sort(numbers.begin(), numbers.end(),
              [](const NumberedSponsor &a, const NumberedSponsor &b) { return a.number < b.number; });
    return numbers;
}

} // namespace event
