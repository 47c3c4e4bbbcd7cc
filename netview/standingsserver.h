#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QMutex>

#include <functional>
#include <memory>

class QTcpServer;
class QThread;

namespace netview {

// Serves the standings to browsers on the local network: "/" is one page (its style and script
// inline, nothing from elsewhere) that asks "/stand.json" every two seconds. Only GET and HEAD,
// no request bodies, nothing cached, and a content security policy that lets the page run its
// own script and style and talk to this server alone. Runs in the thread that makes it, on that
// thread's event loop; answering costs a copy of the standings given last. setStandings() and
// devicesInLastMinute() may be called from any thread.
class StandingsServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    // A device counts as asking while its last request is at most this old.
    static constexpr qint64 DeviceWindowMs = 60'000;

    // Listening on address and port (0: any free one); nullptr with the reason in *error when the
    // port cannot be had.
    static std::unique_ptr<StandingsServer> start(const QHostAddress &address, quint16 port, QString *error);
    ~StandingsServer() override;

    QHostAddress address() const;
    quint16 port() const;
    // "http://192.168.1.20:8080/"
    QString url() const;

    // The JSON "/stand.json" answers with from now on.
    void setStandings(const QByteArray &json);
    QByteArray standings() const;

    // How many addresses asked anything within the last DeviceWindowMs.
    int devicesInLastMinute() const;
    // Seam for tests: milliseconds on a steady clock.
    void setClock(std::function<qint64()> now) { now_ = std::move(now); }

    // The page as served, and the policy that allows exactly its inline script and style.
    static const QByteArray &page();
    static const QByteArray &contentSecurityPolicy();

Q_SIGNALS:
    // A request was answered (whatever its answer).
    void asked();

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    explicit StandingsServer(QTcpServer *listening);

    QTcpServer *tcp_;
    mutable QMutex mutex_; // guards the two below
    QByteArray standings_ = "{}";
    mutable QHash<QHostAddress, qint64> lastAsked_;
    std::function<qint64()> now_;
};

// A StandingsServer on a thread of its own, so that the phones get their answers while the
// window evaluates a large event. Stopped when destroyed.
class StandingsService {
public:
    static std::unique_ptr<StandingsService> start(const QHostAddress &address, quint16 port, QString *error);
    ~StandingsService();
    StandingsService(const StandingsService &) = delete;
    StandingsService &operator=(const StandingsService &) = delete;

    QHostAddress address() const { return address_; }
    quint16 port() const { return port_; }
    QString url() const;
    void setStandings(const QByteArray &json) { server_->setStandings(json); }
    QByteArray standings() const { return server_->standings(); }
    int devicesInLastMinute() const { return server_->devicesInLastMinute(); }

private:
    StandingsService() = default;

    std::unique_ptr<QThread> thread_;
    QObject *context_ = nullptr;        // lives in thread_
    StandingsServer *server_ = nullptr; // lives in thread_
    QHostAddress address_;
    quint16 port_ = 0;
};

} // namespace netview
