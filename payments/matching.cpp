/*
 * Names how a booking was assigned, checks how its money is split over sponsors, and compares
 * names by their words. CheckShares stops at the first broken rule by throwing and returns
 * nothing, so a caller that runs it before storing shares keeps its old state on failure.
 * NamesShareWord sends both names through NameWords, so they meet in one normalised spelling. No
 * state is kept between calls.
 */
#include "payments/matching.h"

#include "payments/reference.h"
#include "platform/errors.h"

#include <QSet>

namespace payments {

QString AssignmentText(Assignment assignment)
{
    switch (assignment) {
    case Assignment::Reference:
        return QStringLiteral("Referenz");
    case Assignment::Manual:
        return QStringLiteral("von Hand");
    case Assignment::Ambiguous:
        return QStringLiteral("mehrdeutig");
    case Assignment::Cash:
        return QStringLiteral("bar");
    case Assignment::NoSponsorPayment:
        return QStringLiteral("keine Sponsorzahlung");
    case Assignment::Unassigned:
        // Leaves the switch for the final return. Without a default label, a compiler can warn
        // when a new enumerator has no case.
        break;
    }
    return QStringLiteral("nicht zugeordnet");
}

void CheckShares(const std::vector<Share> &shares, sponsoring::Cents amount)
{
    if (shares.empty())
        throw platform::ConversionError(QStringLiteral("Die Buchung ist keinem Sponsor zugeordnet."));
    QSet<int> seen;
    sponsoring::Cents sum = 0;
    for (const Share &share : shares) {
        if (share.sponsor < 1 || share.sponsor > MaxSponsorNumber)
            throw platform::ConversionError(
                QStringLiteral("%1 ist keine gültige Sponsornummer.").arg(QString::number(share.sponsor)));
        if (seen.contains(share.sponsor))
            throw platform::ConversionError(
                QStringLiteral("Der Sponsor %1 ist mehrfach angegeben.").arg(QString::number(share.sponsor)));
        seen.insert(share.sponsor);
        // Every share must have the booking's sign, so shares cannot offset each other: for 5000
        // cents, 6000 and -1000 add up but are refused.
        if (amount > 0 && (share.amount <= 0 || share.amount > amount))
            throw platform::ConversionError(
                QStringLiteral("Der Anteil von Sponsor %1 muss über 0,00 und höchstens %2 betragen.")
                    .arg(QString::number(share.sponsor), sponsoring::FormatGroupedCents(amount)));
        // Money taken back is shared out as it was paid: every share below 0.
        if (amount < 0 && (share.amount >= 0 || share.amount < amount))
            throw platform::ConversionError(
                QStringLiteral("Der Anteil von Sponsor %1 muss unter 0,00 und mindestens %2 betragen.")
                    .arg(QString::number(share.sponsor), sponsoring::FormatGroupedCents(amount)));
        sum += share.amount;
    }
    if (sum != amount)
        throw platform::ConversionError(
            QStringLiteral("Die Anteile ergeben %1, die Buchung beträgt aber %2.")
                .arg(sponsoring::FormatGroupedCents(sum), sponsoring::FormatGroupedCents(amount)));
}

// Spells umlauts out before decomposing: the other way round "ö" would split into "o" and a mark,
// and "Jörg" would end as "jorg" instead of "joerg".
QStringList NameWords(QStringView name)
{
    QString spelt;
    spelt.reserve(name.size() + 8);
    for (const QChar c : name.toString().toCaseFolded()) {
        switch (c.unicode()) {
        case u'ä':
            spelt.append(u"ae");
            break;
        case u'ö':
            spelt.append(u"oe");
            break;
        case u'ü':
            spelt.append(u"ue");
            break;
        case u'ß':
            spelt.append(u"ss");
            break;
        default:
            spelt.append(c);
        }
    }
    const QString decomposed = spelt.normalized(QString::NormalizationForm_KD);
    QStringList words;
    QString word;
    auto finish = [&words, &word] {
        // Single characters are dropped, so an initial cannot make two names match: "J. Groß"
        // gives only "gross".
        if (word.size() >= 2)
            words.append(word);
        word.clear();
    };
    for (const QChar c : decomposed) {
        // A mark is skipped without ending the word, so "André" stays one word, "andre".
        if (c.isMark())
            continue;
        if (c.isLetterOrNumber())
            word.append(c.toCaseFolded());
        else
            finish();
    }
    // The last word has no separator behind it to finish it.
    finish();
    return words;
}

bool NamesShareWord(QStringView a, QStringView b)
{
    const QStringList left = NameWords(a);
    if (left.isEmpty())
        return false;
    const QSet<QString> words(left.begin(), left.end());
    for (const QString &word : NameWords(b)) {
        if (words.contains(word))
            return true;
    }
    return false;
}

} // namespace payments
