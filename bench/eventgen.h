#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace bench {

struct EventOptions {
    int participants = 3000;
    int lapsPerParticipant = 200;
    int stationFiles = 10;
    std::uint32_t seed = 1;
    // Out of every 1000 passages, how many are read twice a few seconds apart.
    int doubleReadsPerMille = 0;
};

// A deterministic synthetic event: station files in the lap file format (CR LF line ends),
// each participant's passages spread over all files so the files interleave the same people.
std::vector<QByteArray> generateEvent(const EventOptions &options);

// Writes the files as station01.txt ... into folder; returns their paths.
std::vector<QString> writeEvent(const std::vector<QByteArray> &files, const QString &folder);

} // namespace bench
