// Writes a deterministic synthetic event as station files:
//   generate_event OUTDIR [--participants N] [--laps N] [--files N] [--seed N] [--double-reads-per-mille N]
#include "eventgen.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

int main(int argc, char **argv)
{
    bench::EventOptions options;
    const char *folder = nullptr;
    for (int i = 1; i < argc; ++i) {
        // Reads the number after the option at argv[i] and moves i onto it, so that the loop's own
        // step goes on to the next option. A missing or bad value ends the program with status 2.
        const auto value = [&]() -> long {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", argv[i]);
                std::exit(2);
            }
            char *end = nullptr;
            const long v = std::strtol(argv[++i], &end, 10);
            // The upper bound keeps the casts to int in range and also catches overflow, where
            // strtol returns LONG_MAX.
            if (*end != '\0' || v < 0 || v > 100000000) {
                std::fprintf(stderr, "bad value %s\n", argv[i]);
                std::exit(2);
            }
            return v;
        };
        if (!std::strcmp(argv[i], "--participants"))
            options.participants = int(value());
        else if (!std::strcmp(argv[i], "--laps"))
            options.lapsPerParticipant = int(value());
        else if (!std::strcmp(argv[i], "--files"))
            options.stationFiles = int(value());
        else if (!std::strcmp(argv[i], "--seed"))
            options.seed = std::uint32_t(value());
        else if (!std::strcmp(argv[i], "--double-reads-per-mille"))
            options.doubleReadsPerMille = int(value());
        else if (argv[i][0] != '-' && !folder)
            folder = argv[i];
        else {
            // Reached by an unknown option and also by a second folder name.
            std::fprintf(stderr,
                         "usage: generate_event OUTDIR [--participants N] [--laps N] [--files N] [--seed N] "
                         "[--double-reads-per-mille N]\n");
            return 2;
        }
    }
    // The generator divides by the number of files, so there must be at least one. Zero laps are
    // accepted and give empty files.
    if (!folder || options.participants < 1 || options.participants > 3000 || options.stationFiles < 1) {
        std::fprintf(stderr, "usage: generate_event OUTDIR [options]; participants 1..3000, files >= 1\n");
        return 2;
    }
    try {
        std::size_t records = 0;
        const auto files = bench::generateEvent(options);
        // Each record ends in a single line feed, so double reads are counted too.
        for (const QByteArray &f : files)
            records += std::size_t(f.count('\n'));
        // All files are written before the first path is printed. Paths go to standard output and
        // the total to standard error, so a script can read the paths alone.
        for (const QString &path : bench::writeEvent(files, QString::fromLocal8Bit(folder)))
            std::printf("%s\n", qPrintable(path));
        std::fprintf(stderr, "%zu records in %zu files\n", records, files.size());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
