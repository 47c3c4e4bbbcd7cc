#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace app {

struct ListenAddress {
    QString address; // an IPv4 address as text
    quint16 port = 0;
};

// What the window was started with: an event file to open (a double-click on it in a file
// manager gives just that) and, for a kiosk machine, where to serve the standings at once.
struct StartOptions {
    QString eventPath;
    std::optional<ListenAddress> networkView;
};

// [--network-view ADDRESS:PORT] [EVENT.sponsorenlauf]; nullopt for anything else. ADDRESS is an
// IPv4 address, PORT 1 to 65535. Other arguments than these are not the program's: a desktop
// passes only a file.
std::optional<StartOptions> ParseStartOptions(const QStringList &arguments);
std::optional<ListenAddress> ParseListenAddress(const QString &text);
QString StartOptionsUsage();

} // namespace app
