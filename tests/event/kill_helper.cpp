// Changes an event file in a loop until it is killed: each change appends a take to the newest
// lap file (as a watched station's take is kept), adds a large lap file, takes out the oldest of
// four and records, in the same transaction, the change's number and a checksum of all lap
// files. After each committed change it prints "done N". With "--upgrade" before the path, an
// older file is first brought to the current version, as the window does when it opens one.
// With "--new TARGET SIZE": starts a new event at TARGET, adds a lap file of SIZE bytes, prints
// "ready" and waits to be killed, its temporary file unfinished.
#include "event/eventfile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QRandomGenerator>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

QByteArray lapFileOf(int iteration, int size)
{
    QRandomGenerator random{quint32(iteration)};
    QByteArray bytes;
    bytes.reserve(size + 32);
    while (bytes.size() < size) {
        const int second = random.bounded(86400);
        char line[32];
        const int n = std::snprintf(line, sizeof line, "%04d   %02d:%02d:%02d   %c\r\n", random.bounded(1, 3001),
                                    second / 3600, second / 60 % 60, second % 60, 'A' + iteration % 26);
        bytes.append(line, n);
    }
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--new") == 0) {
        try {
            event::NewEventFile file(QString::fromLocal8Bit(argv[2]), QStringLiteral("K7LL"));
            event::StoredFile added;
            added.name = QStringLiteral("station1.txt");
            added.bytes = lapFileOf(1, std::atoi(argv[3]));
            file.file().addLapFile(added);
            std::printf("ready\n");
            std::fflush(stdout);
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(1));
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    const bool upgrade = argc == 4 && std::strcmp(argv[1], "--upgrade") == 0;
    if (argc != 3 && !upgrade)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[upgrade ? 2 : 1]);
    const int size = std::atoi(argv[upgrade ? 3 : 2]);
    try {
        event::EventFile file(path, event::EventFile::Access::ReadWrite);
        if (upgrade)
            file.upgrade();
        event::EventContents contents = file.read();
        int iteration = contents.setting(u"probe").value_or(QStringLiteral("0:")).section(u':', 0, 0).toInt();
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;) {
            ++iteration;
            event::StoredFile added;
            added.name = QStringLiteral("station%1.txt").arg(iteration);
            added.path = QStringLiteral("/media/stick/") + added.name;
            added.bytes = lapFileOf(iteration, size);
            std::vector<event::StoredFile> after = contents.lapFiles;
            const QByteArray take = lapFileOf(100000 + iteration, 64 * 21);
            if (!after.empty())
                after.back().bytes += take;
            after.push_back(added);
            if (after.size() > 4)
                after.erase(after.begin());
            QCryptographicHash hash(QCryptographicHash::Sha256);
            for (const event::StoredFile &f : after)
                hash.addData(f.bytes);
            const QString probe =
                QStringLiteral("%1:%2").arg(iteration).arg(QString::fromLatin1(hash.result().toHex()));

            event::EventFile::Change change(file);
            if (!contents.lapFiles.empty())
                file.appendLapFileBytes(contents.lapFiles.back().id, take, iteration, QDateTime::currentDateTimeUtc());
            file.addLapFile(added);
            if (contents.lapFiles.size() + 1 > 4)
                file.removeLapFile(contents.lapFiles.front().id);
            file.setSetting(u"probe", probe);
            change.commit();

            after.back().id = added.id;
            contents.lapFiles = std::move(after);
            std::printf("done %d\n", iteration);
            std::fflush(stdout);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
