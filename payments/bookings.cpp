#include "payments/bookings.h"

#include <QHash>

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

std::vector<EventBooking> MergeStatements(const std::vector<Statement> &statements)
{
    std::vector<EventBooking> merged;
    QHash<QString, int> kept; // how often each key is in merged
    for (const Statement &statement : statements) {
        QHash<QString, int> seen; // how often in this statement so far
        for (const Booking &booking : statement.bookings) {
            QString key = BookingKey(booking);
            const int count = ++seen[key];
            int &have = kept[key];
            if (count > have) {
                merged.push_back({booking, std::move(key), have});
                ++have;
            }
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
