#pragma once

#include <QChar>
#include <QString>

namespace platform {

// The regional values that reading a time of day depends on.
struct RegionalSettings {
    QChar timeSeparator = u':';
    QChar decimalSeparator = u'.';
    QString morningDesignator = QStringLiteral("am");
    QString afternoonDesignator = QStringLiteral("pm");

    // The user's settings as they stand now (QLocale::system()); a value the system does not
    // give falls back to ":", ".", "am" or "pm".
    static RegionalSettings fromSystem();

    bool operator==(const RegionalSettings &) const = default;
};

} // namespace platform
