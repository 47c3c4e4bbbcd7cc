/*
 * Reads the command line into an event path and an optional address for serving the standings, or
 * rejects it as a whole. ParseStartOptions walks the arguments once and leaves the address text to
 * ParseListenAddress; a failure in either gives nullopt, never a half-filled result.
 */
#include "app/startoptions.h"

#if defined(SPONSORENLAUF_NETWORK_VIEW)
#include <QHostAddress>
#endif

namespace app {

std::optional<ListenAddress> ParseListenAddress(const QString &text)
{
    const qsizetype colon = text.lastIndexOf(u':');
    // Covers a missing colon (-1) as well as an empty address (0), as in ":8080".
    if (colon <= 0)
        return std::nullopt;
    const QString address = text.left(colon);
#if defined(SPONSORENLAUF_NETWORK_VIEW)
    if (QHostAddress(address).protocol() != QAbstractSocket::IPv4Protocol)
        return std::nullopt;
#endif
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok);
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return ListenAddress{address, quint16(port)};
}

std::optional<StartOptions> ParseStartOptions(const QStringList &arguments)
{
    StartOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        // The flag as last argument or given twice fails this test and, starting with a dash, ends
        // in nullopt below. A second path ends there too.
        if (a == QStringLiteral("--network-view") && i + 1 < arguments.size() && !options.networkView) {
            options.networkView = ParseListenAddress(arguments[++i]);
            if (!options.networkView)
                return std::nullopt;
        } else if (!a.startsWith(u'-') && options.eventPath.isEmpty()) {
            options.eventPath = a;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

QString StartOptionsUsage()
{
    return QStringLiteral("Aufruf: sponsorenlauf [--network-view ADRESSE:PORT] [VERANSTALTUNG.sponsorenlauf]\n"
                          "ADRESSE ist eine IPv4-Adresse dieses Rechners, PORT eine Zahl von 1 bis 65535, "
                          "z. B. --network-view 192.168.1.20:8080.");
}

} // namespace app
