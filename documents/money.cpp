#include "documents/money.h"

namespace documents {

QString FormatEuro(qint64 cents)
{
    const bool negative = cents < 0;
    // Through unsigned arithmetic so that the most negative value has a magnitude too.
    const quint64 magnitude = negative ? 0 - static_cast<quint64>(cents) : static_cast<quint64>(cents);
    const QString euros = QString::number(magnitude / 100);
    QString grouped;
    grouped.reserve(euros.size() + euros.size() / 3);
    for (qsizetype i = 0; i < euros.size(); ++i) {
        if (i > 0 && (euros.size() - i) % 3 == 0)
            grouped += u'.';
        grouped += euros[i];
    }
    const auto rest = static_cast<int>(magnitude % 100);
    return (negative ? QStringLiteral("-") : QString()) + grouped + u',' + QChar(u'0' + rest / 10)
        + QChar(u'0' + rest % 10) + QStringLiteral(" €");
}

} // namespace documents
