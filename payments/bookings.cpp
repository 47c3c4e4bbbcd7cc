#include "payments/bookings.h"

#include "payments/matching.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace payments {

namespace {

// Fields joined by TAB; TAB and backslash inside a field are escaped so that no two different
// field lists give the same text.
void appendField(QString &key, QStringView field)
{
    key.append(u'\t');
    for (const QChar c : field) {
        if (c == u'\\')
            key.append(u"\\\\");
        else if (c == u'\t')
            key.append(u"\\t");
        else
            key.append(c);
    }
}

} // namespace

QString BookingKey(const Booking &booking)
{
    QString key;
    if (!booking.servicerReference.isEmpty()) {
        key = QStringLiteral("R");
        appendField(key, booking.servicerReference);
        appendField(key, QString::number(booking.detail));
        return key;
    }
    key = QStringLiteral("C");
    appendField(key, booking.date.toString(Qt::ISODate));
    appendField(key, QString::number(booking.amount));
    appendField(key, booking.name);
    appendField(key, booking.iban);
    appendField(key, booking.text);
    return key;
}

namespace {

// The field tags of SEPA texts as banks write them into one purpose line.
constexpr QStringView kSepaTags[] = {u"EREF+", u"KREF+", u"MREF+", u"CRED+", u"DEBT+", u"SVWZ+", u"ABWA+",
                                     u"ABWE+", u"IBAN+", u"BIC+",  u"COAM+", u"OAMT+", u"SQTP+", u"PURP+"};

struct Tag {
    qsizetype at = 0;
    qsizetype length = 0;
    bool purpose = false; // SVWZ+
};

// Every tag in text, in order. A tag may follow anything, even a letter: MT940 joins its
// subfields without a blank ("EREF+123SVWZ+Spende").
std::vector<Tag> sepaTags(QStringView text)
{
    std::vector<Tag> tags;
    for (qsizetype plus = text.indexOf(u'+'); plus >= 0; plus = text.indexOf(u'+', plus + 1)) {
        for (const QStringView tag : kSepaTags) {
            const qsizetype at = plus + 1 - tag.size();
            if (at >= 0 && text.sliced(at, tag.size()) == tag) {
                tags.push_back({at, tag.size(), tag == u"SVWZ+"});
                break;
            }
        }
    }
    return tags;
}

// Purpose proper, blanks dropped, case folded: what two variants of one transfer share.
QString comparablePurpose(QStringView text)
{
    const QString proper = PurposeProper(text);
    QString out;
    out.reserve(proper.size());
    for (const QChar c : proper) {
        if (!c.isSpace())
            out.append(c);
    }
    return out.toCaseFolded();
}

QString comparableIban(QStringView iban)
{
    QString out;
    for (const QChar c : iban) {
        if (!c.isSpace())
            out.append(c.toUpper());
    }
    return out;
}

bool namesAgree(QStringView a, QStringView b)
{
    const QString left = NameWords(a).join(QString());
    const QString right = NameWords(b).join(QString());
    if (left.isEmpty() || right.isEmpty())
        return true;
    return left.size() <= right.size() ? right.startsWith(left) : left.startsWith(right);
}

// Date, amount and purpose: bookings that differ here are never one transfer without a reference.
QString contentKey(const Booking &booking, const QString &purpose)
{
    return booking.date.toString(Qt::ISODate) + u'\t' + QString::number(booking.amount) + u'\t' + purpose;
}

bool sameParties(const Booking &a, const Booking &b)
{
    const QString ibanA = comparableIban(a.iban);
    const QString ibanB = comparableIban(b.iban);
    if (!ibanA.isEmpty() && !ibanB.isEmpty() && ibanA != ibanB)
        return false;
    return namesAgree(a.name, b.name);
}

} // namespace

QString PurposeProper(QStringView text)
{
    const std::vector<Tag> tags = sepaTags(text);
    if (tags.empty())
        return text.trimmed().toString();
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (!tags[i].purpose)
            continue;
        const qsizetype from = tags[i].at + tags[i].length;
        const qsizetype to = i + 1 < tags.size() ? tags[i + 1].at : text.size();
        return text.sliced(from, to - from).trimmed().toString();
    }
    return text.first(tags.front().at).trimmed().toString();
}

bool SameTransfer(const Booking &a, const Booking &b)
{
    if (!a.servicerReference.isEmpty() && !b.servicerReference.isEmpty())
        return a.servicerReference == b.servicerReference && a.detail == b.detail;
    return a.date == b.date && a.amount == b.amount && comparablePurpose(a.text) == comparablePurpose(b.text)
        && sameParties(a, b);
}

std::vector<EventBooking> MergeStatements(const std::vector<Statement> &statements)
{
    std::vector<EventBooking> merged;
    std::vector<int> claimedBy;                     // per merged booking: the last statement that is it
    QHash<QString, std::vector<std::size_t>> byKey; // merged bookings by key, in order
    QHash<QString, std::vector<std::size_t>> byContent;
    // Every occurrence of a key handed out, as a booking's own or as another's alias: an
    // assignment stored for one must never find another.
    QHash<QString, QSet<int>> used;
    for (int s = 0; s < int(statements.size()); ++s) {
        struct Pending {
            const Booking *booking;
            QString key;
            int seen;
        };
        std::vector<Pending> pending;
        QHash<QString, int> seen; // how often in this statement so far
        // Equal keys first: what the earlier rule merged, this one merges alike.
        for (const Booking &booking : statements[std::size_t(s)].bookings) {
            QString key = BookingKey(booking);
            const int count = seen[key]++;
            bool found = false;
            for (const std::size_t m : byKey.value(key)) {
                if (claimedBy[m] != s) {
                    claimedBy[m] = s;
                    found = true;
                    break;
                }
            }
            if (!found)
                pending.push_back({&booking, std::move(key), count});
        }
        for (Pending &p : pending) {
            const Booking &booking = *p.booking;
            const QString content = contentKey(booking, comparablePurpose(booking.text));
            std::vector<std::size_t> &candidates = byContent[content];
            bool found = false;
            for (const std::size_t m : candidates) {
                if (claimedBy[m] == s || !SameTransfer(merged[m].booking, booking))
                    continue;
                claimedBy[m] = s;
                QSet<int> &taken = used[p.key];
                if (!taken.contains(p.seen)) {
                    taken.insert(p.seen);
                    merged[m].aliases.emplace_back(std::move(p.key), p.seen);
                }
                found = true;
                break;
            }
            if (found)
                continue;
            // The occurrence it has in its statement, as before any alias: the first free one.
            QSet<int> &taken = used[p.key];
            int occurrence = p.seen;
            while (taken.contains(occurrence))
                ++occurrence;
            taken.insert(occurrence);
            const std::size_t index = merged.size();
            merged.push_back({booking, p.key, occurrence, {}});
            byKey[p.key].push_back(index);
            candidates.push_back(index);
            claimedBy.push_back(s);
        }
    }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const EventBooking &a, const EventBooking &b) { return a.booking.date < b.booking.date; });
    return merged;
}

qsizetype NewBookingCount(const std::vector<Statement> &earlier, const std::vector<Statement> &added)
{
    std::vector<Statement> all = earlier;
    all.insert(all.end(), added.begin(), added.end());
    return qsizetype(MergeStatements(all).size()) - qsizetype(MergeStatements(earlier).size());
}

} // namespace payments
