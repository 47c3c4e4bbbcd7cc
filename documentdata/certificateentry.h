#pragma once

#include <QString>

#include <optional>

namespace documents {

// What a certificate shows of one runner.
struct CertificateEntry {
    int number = 0;
    QString firstName;
    QString name;
    QString className;
    int countedLaps = 0;
    // What the runner's sponsors give; absent when no sponsor list is loaded.
    std::optional<qint64> amountCents;
};

} // namespace documents
