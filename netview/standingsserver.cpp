/*
 * Answers browsers with the standings page and its JSON, either in the caller's thread or, through
 * StandingsService, on a thread of its own. The page and its policy are built once from embedded
 * resources and shared from then on. setStandings() swaps the JSON under mutex_, and
 * handleRequest() takes it out under the same lock while noting who asked, which
 * devicesInLastMinute() counts. The service makes and deletes its server through blocking calls
 * into its thread, so that thread must run before the first call and until after the last.
 */
#include "netview/standingsserver.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace netview {

namespace {

// The files are built into the program, so a missing one ends it at once instead of serving a
// broken page.
QByteArray resource(const QString &name)
{
    QFile file(QStringLiteral(":/netview/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the page's resource %s is missing", qPrintable(name));
    return file.readAll();
}

// A browser hashes exactly what stands between the tags, so text must match the page byte for
// byte.
QByteArray sha256Source(const QByteArray &text)
{
    return "'sha256-" + QCryptographicHash::hash(text, QCryptographicHash::Sha256).toBase64() + "'";
}

struct Page {
    QByteArray html;
    QByteArray policy;
};

const Page &thePage()
{
    static const Page page = [] {
        const QByteArray style = resource(QStringLiteral("stand.css"));
        const QByteArray script = resource(QStringLiteral("stand.js"));
        QByteArray html = resource(QStringLiteral("stand.html"));
        // The placeholders must stand alone between their tags in stand.html: even a line break
        // beside them would change the hash, and the browser would block the style or script.
        html.replace("@STYLE@", style);
        html.replace("@SCRIPT@", script);
        // Inline script and style run by their hashes: nothing injected into the page could.
        const QByteArray policy = "default-src 'none'; script-src " + sha256Source(script) + "; style-src "
            + sha256Source(style)
            + "; connect-src 'self'; img-src 'self'; base-uri 'none'; form-action 'none'; "
              "frame-ancestors 'none'";
        return Page{html, policy};
    }();
    return page;
}

// Counts from the first call, so only differences between two values mean anything.
qint64 steadyMilliseconds()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

using Status = QHttpServerResponder::StatusCode;

} // namespace

const QByteArray &StandingsServer::page()
{
    return thePage().html;
}

const QByteArray &StandingsServer::contentSecurityPolicy()
{
    return thePage().policy;
}

// *error is written only on failure, and error may be null. Listening comes first, so a port that
// cannot be had never leads to a server object.
std::unique_ptr<StandingsServer> StandingsServer::start(const QHostAddress &address, quint16 port, QString *error)
{
    auto *tcp = new QTcpServer;
    if (!tcp->listen(address, port)) {
        if (error)
            *error = tcp->errorString();
        delete tcp;
        return nullptr;
    }
    return std::unique_ptr<StandingsServer>(new StandingsServer(tcp));
}

StandingsServer::StandingsServer(QTcpServer *listening) : tcp_(listening), now_(steadyMilliseconds)
{
    // Takes the server as its child: it and its connections end with this object.
    bind(tcp_);
#if defined(QT_WEBSOCKETS_LIB)
    // Qt's server accepts WebSocket upgrades by itself; this one has no use for them.
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, [this] {
        // Each call hands over ownership of one socket, which is aborted and then destroyed at the
        // end of the statement.
        while (hasPendingWebSocketConnections())
            nextPendingWebSocketConnection()->abort();
    });
#endif
}

StandingsServer::~StandingsServer() = default;

QHostAddress StandingsServer::address() const
{
    return tcp_->serverAddress();
}

quint16 StandingsServer::port() const
{
    // The port really bound: after a start with port 0 it is the one the system chose.
    return tcp_->serverPort();
}

QString StandingsServer::url() const
{
    return QStringLiteral("http://%1:%2/").arg(address().toString()).arg(port());
}

void StandingsServer::setStandings(const QByteArray &json)
{
    const QMutexLocker lock(&mutex_);
    standings_ = json;
}

QByteArray StandingsServer::standings() const
{
    const QMutexLocker lock(&mutex_);
    return standings_;
}

// An address counts once however often it asks, since a new request replaces its time. With a last
// request at 5000 ms it still counts at 65000 (exactly 60000 old) and is erased at 65001.
int StandingsServer::devicesInLastMinute() const
{
    const qint64 now = now_();
    const QMutexLocker lock(&mutex_);
    for (auto it = lastAsked_.begin(); it != lastAsked_.end();)
        it = now - it.value() > DeviceWindowMs ? lastAsked_.erase(it) : std::next(it);
    return int(lastAsked_.size());
}

bool StandingsServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    QByteArray standings;
    {
        // The lock ends before anything is sent, so setStandings() never waits for the network.
        // Refused requests are noted as well.
        const QMutexLocker lock(&mutex_);
        lastAsked_.insert(request.remoteAddress(), now_());
        standings = standings_;
    }
    const QByteArray policy = contentSecurityPolicy();
    const auto answer = [&](Status status, const QByteArray &type, const QByteArray &body, bool withBody) {
        QHttpServerResponder responder = makeResponder(request, socket);
        responder.writeStatusLine(status);
        responder.writeHeaders({{"Content-Type", type},
                                {"Cache-Control", "no-store"},
                                {"X-Content-Type-Options", "nosniff"},
                                {"Content-Security-Policy", policy}});
        if (status == Status::MethodNotAllowed)
            responder.writeHeader("Allow", "GET, HEAD");
        // The connection goes after a refused request: what else it sends is not read as a request.
        if (status == Status::PayloadTooLarge || status == Status::MethodNotAllowed)
            responder.writeHeader("Connection", "close");
        // The length is that of the full body even when HEAD leaves it out, so HEAD reports what
        // GET would send.
        responder.writeHeader("Content-Length", QByteArray::number(body.size()));
        responder.writeBody(withBody ? body : QByteArray());
        if (status == Status::PayloadTooLarge || status == Status::MethodNotAllowed)
            socket->disconnectFromHost();
    };
    const QByteArray text = "text/plain; charset=utf-8";

    const QHttpServerRequest::Method method = request.method();
    if (method != QHttpServerRequest::Method::Get && method != QHttpServerRequest::Method::Head) {
        // The method is checked first: a POST with a body gets this answer, not the one for a
        // body.
        answer(Status::MethodNotAllowed, text, "Nur GET und HEAD.\n", true);
    } else if (!request.body().isEmpty() || !request.value("Transfer-Encoding").isEmpty()
               || request.value("Content-Length").toLongLong() != 0) {
        // One sign of a body is enough. An absent Content-Length converts to 0, so a plain GET
        // passes.
        answer(Status::PayloadTooLarge, text, "Anfragen ohne Inhalt.\n", true);
    } else {
        const bool withBody = method == QHttpServerRequest::Method::Get;
        // Without the query: "/stand.json?x=1" gets the JSON too.
        const QString path = request.url().path();
        if (path == QStringLiteral("/"))
            answer(Status::Ok, "text/html; charset=utf-8", page(), withBody);
        else if (path == QStringLiteral("/stand.json"))
            answer(Status::Ok, "application/json", standings, withBody);
        else
            answer(Status::NotFound, text, "Nicht gefunden.\n", withBody);
    }
    Q_EMIT asked();
    // Tells the base class that the request is dealt with, so missingHandler() is not called for
    // it.
    return true;
}

void StandingsServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // handleRequest answers every request.
    makeResponder(request, socket).write(Status::NotFound);
}

std::unique_ptr<StandingsService> StandingsService::start(const QHostAddress &address, quint16 port, QString *error)
{
    std::unique_ptr<StandingsService> service(new StandingsService);
    service->thread_ = std::make_unique<QThread>();
    service->thread_->setObjectName(QStringLiteral("standings"));
    service->context_ = new QObject;
    // Calls invoked on context_ now run in the new thread's event loop. It has no parent, because
    // an object with one cannot be moved.
    service->context_->moveToThread(service->thread_.get());
    service->thread_->start();
    // Made on its thread, so that its sockets belong there.
    std::unique_ptr<StandingsServer> server;
    // Blocking keeps the captured locals alive until the call has run, and server is set when it
    // returns.
    QMetaObject::invokeMethod(
        service->context_, [&] { server = StandingsServer::start(address, port, error); },
        Qt::BlockingQueuedConnection);
    // The service's destructor still stops the thread here; server_ is null, so it skips the
    // deletion.
    if (!server)
        return nullptr;
    service->address_ = server->address();
    service->port_ = server->port();
    // Held as a plain pointer because the destructor must delete it on thread_, not on its own
    // thread.
    service->server_ = server.release();
    return service;
}

StandingsService::~StandingsService()
{
    // The server goes first, while the event loop still runs to carry out the call. Destroying the
    // service from thread_ itself would deadlock.
    if (server_)
        QMetaObject::invokeMethod(
            context_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
    // After wait() the thread has ended, so the object can be deleted from here.
    delete context_;
}

QString StandingsService::url() const
{
    return QStringLiteral("http://%1:%2/").arg(address_.toString()).arg(port_);
}

} // namespace netview
