#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace documents {

// One pledge as the letter lists it; money in whole cents.
struct PledgeLine {
    int number = 0;
    QString runnerName; // first name and name; empty when the participant list does not know the runner
    int countedLaps = 0;
    qint64 perLapCents = 0;
    qint64 fixedCents = 0;
    std::optional<qint64> capCents; // absent: no cap
    qint64 amountCents = 0;         // what the pledge gives, cap applied
};

struct SponsorLetter {
    QString sponsor;
    QString address; // lines separated by '\n' (CR LF and CR are taken too); may be empty
    std::vector<PledgeLine> pledges;
    // With an event: the sponsor's printed reference ("RF92 K7Q2 0017"), shown under the total
    // as "Verwendungszweck: …", and the payment code's content (empty: no code).
    QString reference = {};
    QByteArray paymentCode = {};
    // What the payment code carries, printed beside it as the banking app will show it.
    QString codePayee = {};
    QString codeText = {};
    // For a payment reminder: what has come in so far.
    qint64 paidCents = 0;
};

} // namespace documents
