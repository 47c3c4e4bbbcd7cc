/*
 * Builds a synthetic event in memory and then writes it to disk. generateEvent draws its numbers
 * from one seeded generator and passes each passage to appendRecord, which formats it as one line
 * of a station's file. writeEvent takes the finished files and throws if one cannot be written in
 * full. Adding, dropping or reordering a draw changes the passages that follow it, even with the
 * same seed.
 */
#include "eventgen.h"

#include <QDir>
#include <QFile>

#include <random>
#include <stdexcept>

namespace bench {

namespace {
void appendRecord(QByteArray &out, int number, int secondOfDay, char mark)
{
    // A number of up to four digits gives 21 characters, and the closing zero makes 22.
    char line[32];
    // Late laps can run past midnight: second 90061 is written as 01:01:01.
    const int h = (secondOfDay / 3600) % 24;
    const int m = (secondOfDay / 60) % 60;
    const int s = secondOfDay % 60;
    const int n = std::snprintf(line, sizeof line, "%04d   %02d:%02d:%02d   %c\r\n", number, h, m, s, mark);
    out.append(line, n);
}
} // namespace

std::vector<QByteArray> generateEvent(const EventOptions &options)
{
    std::mt19937 random(options.seed);
    std::uniform_int_distribution<int> pace(120, 360); // 2 to 6 minutes a lap
    std::uniform_int_distribution<int> start(0, 600);  // staggered start after 09:00
    std::uniform_int_distribution<int> perMille(0, 999);
    std::uniform_int_distribution<int> bounce(1, 5); // a double read follows within seconds
    std::uniform_int_distribution<int> markPick(0, 25);

    std::vector<QByteArray> files(std::size_t(options.stationFiles));
    for (QByteArray &f : files)
        f.reserve(qsizetype(options.participants) * options.lapsPerParticipant / options.stationFiles * 22 + 64);

    // Participants pass the stations in turn, so consecutive laps land in different files.
    std::vector<int> clock(std::size_t(options.participants) + 1);
    for (int p = 1; p <= options.participants; ++p)
        clock[std::size_t(p)] = 9 * 3600 + start(random);
    for (int lap = 0; lap < options.lapsPerParticipant; ++lap) {
        for (int p = 1; p <= options.participants; ++p) {
            int &t = clock[std::size_t(p)];
            t += pace(random);
            // With ten files, runner 1 goes to index 1 on lap 0 and to index 0 on lap 9.
            QByteArray &file = files[std::size_t((p + lap) % options.stationFiles)];
            const char mark = char('A' + markPick(random));
            appendRecord(file, p, t, mark);
            // The second read leaves t alone, so the next lap counts from the first.
            if (perMille(random) < options.doubleReadsPerMille)
                appendRecord(file, p, t + bounce(random), mark);
        }
    }
    return files;
}

std::vector<QString> writeEvent(const std::vector<QByteArray> &files, const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create the event folder");
    std::vector<QString> paths;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("station%1.txt").arg(i + 1, 2, 10, QChar(u'0')));
        QFile file(path);
        // The flush brings out a write error that buffering would otherwise hold back until the
        // file closes.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(files[i]) != files[i].size()
            || !file.flush())
            throw std::runtime_error("cannot write the event files");
        paths.push_back(path);
    }
    return paths;
}

} // namespace bench
