// The standings server as phones meet it: a raw HTTP client on loopback for the routes, methods,
// headers and bodies, and headless Chromium for the page itself at a phone's size.
#include "netview/standingsserver.h"
#include "sponsoring/audience.h"
#include "sponsoring/settlement.h"

#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// What ask() could read of one answer. A default Reply with status 0 stands for no connection or
// no complete header block, so a comparison with a real status fails on it.
struct Reply {
    int status = 0;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    // Set once the socket is unconnected. It ends the wait early, since no more bytes can come.
    bool closed = false;
};

// One request as bytes on a fresh connection; the reply as far as it came within five seconds.
// The server runs on this thread: waiting goes through the event loop.
Reply ask(quint16 port, const QByteArray &request, bool head = false)
{
    // A new socket for each call, so no bytes of an earlier reply can end up in this one.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000))
        return {};
    socket.write(request);
    // The lambda below is called again and again while events are processed. The bytes and the
    // header position therefore live outside it and grow from call to call.
    QByteArray bytes;
    Reply reply;
    qsizetype headerEnd = -1;
    (void)QTest::qWaitFor(
        [&] {
            // Read before looking at the state, so that the last bytes are kept when the server
            // has sent its reply and closed at once.
            bytes += socket.readAll();
            if (socket.state() == QAbstractSocket::UnconnectedState)
                reply.closed = true;
            if (headerEnd < 0)
                headerEnd = bytes.indexOf("\r\n\r\n");
            // Without the blank line the length is unknown, so the wait goes on unless the peer
            // has closed.
            if (headerEnd < 0)
                return reply.closed;
            // Searched in the header block alone, so a body that mentions the header cannot match.
            // The leading line break is there in every case because the status line comes first.
            const QRegularExpressionMatch length =
                QRegularExpression(u"\\r\\ncontent-length: *(\\d+)"_s, QRegularExpression::CaseInsensitiveOption)
                    .match(QString::fromLatin1(bytes.left(headerEnd)));
            // A HEAD reply announces the length GET would have but sends no body; waiting for it
            // would use up the time limit or last until the close. Example: with the blank line at
            // 120 and a length of 16, the wait ends at 120 + 4 + 16 = 140 bytes.
            const qsizetype expected = head || !length.hasMatch() ? 0 : length.captured(1).toLongLong();
            return reply.closed || bytes.size() >= headerEnd + 4 + expected;
        },
        5000);
    // The result of the wait is dropped on purpose: a timeout shows up here as missing headers, or
    // later as a body that is too short.
    if (headerEnd < 0)
        return reply;
    // Splitting at the line feed leaves a carriage return at the end of the lines; trimmed() below
    // removes it from the values.
    const QList<QByteArray> lines = bytes.left(headerEnd).split('\n');
    // "HTTP/1.1 200 OK" gives 200. value(1) yields an empty array if the line has no second word,
    // which becomes status 0.
    reply.status = lines.front().split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Lines without a name before the colon are skipped. If a header comes twice, the later
        // value replaces the earlier one.
        if (colon > 0)
            reply.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // Not cut to the announced length, so surplus bytes that have arrived make an exact body
    // comparison fail.
    reply.body = bytes.mid(headerEnd + 4);
    return reply;
}

// The path goes into the request line untouched. A client library might tidy up "/../etc/passwd"
// first; here the server sees it as written.
QByteArray get(const QByteArray &path)
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

// The same event as the window would derive it: three classes, ties, a surname and a sponsor
// that must never leave.
sponsoring::AudienceFigures sampleFigures()
{
    using namespace sponsoring;
    // The names are words that occur nowhere else in the expected output, so the tests can search
    // replies for them. Numbers 12 and 30 share class U14, which gives that class a sum to check.
    ParticipantList list;
    list.participants.push_back({7, u"Geheimname"_s, u"Anna"_s, u"U8"_s, 0});
    list.participants.push_back({12, u"Zuname"_s, u"Ben"_s, u"U14"_s, 0});
    list.participants.push_back({30, u"Nachname"_s, u"Cem"_s, u"U14"_s, 0});
    list.participants.push_back({41, u"Familie"_s, u"Dana"_s, u"U10"_s, 0});
    SponsorList sponsors;
    sponsors.pledges.push_back({7, u"Oma Hildegard"_s, 250, 0, {}, QString(), false, 2});
    LapCounts counts;
    // Numbers 7 and 12 tie at 6000 laps. The list takes its element type from the first entry,
    // which is why that one spells out std::pair.
    for (const auto &[number, laps] : {std::pair{7, 6000}, {12, 6000}, {30, 345}, {41, 1}}) {
        counts.counted[number] = laps;
        counts.recorded[number] = laps;
    }
    static const platform::Collator collator{QByteArray("root"), platform::Collator::Digits::AsNumbers};
    return AudienceFiguresOf(Settle(list, sponsors, counts, collator), 10, collator);
}

// The first of the two names found on the search path, or an empty string, on which
// pageInBrowser() skips itself.
QString chromium()
{
    for (const QString &name : {u"chromium"_s, u"chromium-browser"_s}) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

} // namespace

// All tests share one server on one port, and Qt Test runs the slots in the order they are
// declared. What a test changes on the server, such as the clock or the standings, stays for those
// after it unless it is put back.
class TestNetview : public QObject {
    Q_OBJECT
    std::unique_ptr<netview::StandingsServer> server_;
    quint16 port_ = 0;
    // The exact bytes handed to the server, kept for comparing replies and for restoring them
    // after a test that publishes others.
    QByteArray standings_;

private Q_SLOTS:
    // Runs once before the other tests; if it fails, Qt Test does not run them, so they can use
    // server_ without a check.
    void initTestCase()
    {
        QString error;
        // Port 0 lets the system pick a free port, so parallel runs do not collide. The real
        // number is read back from port().
        server_ = netview::StandingsServer::start(QHostAddress::LocalHost, 0, &error);
        QVERIFY2(server_, qPrintable(error));
        port_ = server_->port();
        QVERIFY(port_ != 0);
        // The last argument keeps first names out; firstNamesWhenAllowed() passes true instead.
        standings_ = sponsoring::StandingsJson(sampleFigures(), u"Lindenlauf 2026"_s, false);
        server_->setStandings(standings_);
    }

    // The "page" and "standings" entries are placeholders that routes() replaces with the real
    // bytes, which keeps long bodies out of the table.
    void routes_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("body"); // expected exactly; "page" for the page

        const QByteArray text = "text/plain; charset=utf-8";
        QTest::newRow("the page") << get("/") << 200 << QByteArray("text/html; charset=utf-8") << QByteArray("page");
        QTest::newRow("the standings") << get("/stand.json") << 200 << QByteArray("application/json")
                                       << QByteArray("standings");
        QTest::newRow("the standings, a query string as a cache buster")
            << get("/stand.json?t=17") << 200 << QByteArray("application/json") << QByteArray("standings");
        QTest::newRow("anything else") << get("/index.html") << 404 << text << QByteArray("Nicht gefunden.\n");
        QTest::newRow("a file's name") << get("/stand.css") << 404 << text << QByteArray("Nicht gefunden.\n");
        QTest::newRow("a path outside") << get("/../etc/passwd") << 404 << text << QByteArray("Nicht gefunden.\n");
        QTest::newRow("a sub-path") << get("/stand.json/x") << 404 << text << QByteArray("Nicht gefunden.\n");
        // This POST carries a body and still expects 405, not 413: the method decides before the
        // body does.
        QTest::newRow("POST") << QByteArray("POST /stand.json HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}")
                              << 405 << text << QByteArray("Nur GET und HEAD.\n");
        QTest::newRow("PUT") << QByteArray("PUT / HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n") << 405 << text
                             << QByteArray("Nur GET und HEAD.\n");
        QTest::newRow("DELETE") << QByteArray("DELETE /stand.json HTTP/1.1\r\nHost: x\r\n\r\n") << 405 << text
                                << QByteArray("Nur GET und HEAD.\n");
        QTest::newRow("OPTIONS") << QByteArray("OPTIONS / HTTP/1.1\r\nHost: x\r\n\r\n") << 405 << text
                                 << QByteArray("Nur GET und HEAD.\n");
        QTest::newRow("a GET with a body")
            << QByteArray("GET /stand.json HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhallo") << 413 << text
            << QByteArray("Anfragen ohne Inhalt.\n");
        // No Content-Length here, so the server has to notice the body by its Transfer-Encoding
        // header.
        QTest::newRow("a GET with a chunked body")
            << QByteArray("GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhallo\r\n0\r\n\r\n")
            << 413 << text << QByteArray("Anfragen ohne Inhalt.\n");
    }

    void routes()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, body);
        const Reply reply = ask(port_, request);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.headers.value("content-type"), type);
        // This and the next two headers are expected in every row, error replies included.
        QCOMPARE(reply.headers.value("cache-control"), QByteArray("no-store"));
        QCOMPARE(reply.headers.value("x-content-type-options"), QByteArray("nosniff"));
        QCOMPARE(reply.headers.value("content-security-policy"), netview::StandingsServer::contentSecurityPolicy());
        // QFETCH made a local copy, so overwriting it leaves the table row as it was.
        if (body == "page")
            body = netview::StandingsServer::page();
        else if (body == "standings")
            body = standings_;
        QCOMPARE(reply.body, body);
        QCOMPARE(reply.headers.value("content-length"), QByteArray::number(body.size()));
        if (status == 405)
            QCOMPARE(reply.headers.value("allow"), QByteArray("GET, HEAD"));
    }

    // HEAD: the headers GET would have, without the body.
    void head()
    {
        // The true tells ask() not to wait for the announced body.
        const Reply reply = ask(port_, "HEAD / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", true);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.headers.value("content-length"), QByteArray::number(netview::StandingsServer::page().size()));
        QCOMPARE(reply.headers.value("cache-control"), QByteArray("no-store"));
        QVERIFY(reply.body.isEmpty());
    }

    // The policy allows the page's own inline script and style by their hashes and nothing
    // else: no other source, no 'unsafe-inline', requests only to this server.
    void policyAllowsOnlyThePage()
    {
        const QString page = QString::fromUtf8(netview::StandingsServer::page());
        const QString policy = QString::fromLatin1(netview::StandingsServer::contentSecurityPolicy());
        // Matches every keyword of the unsafe family, not just the one for inline code.
        QVERIFY(!policy.contains(u"unsafe"_s));
        QVERIFY(policy.startsWith(u"default-src 'none';"_s));
        QVERIFY(policy.contains(u"connect-src 'self'"_s));
        QVERIFY(!page.contains(u"http://"_s) && !page.contains(u"https://"_s) && !page.contains(u"src="_s));
        for (const auto &[tag, directive] : {std::pair{u"script"_s, u"script-src"_s}, {u"style"_s, u"style-src"_s}}) {
            // The match is lazy, so two blocks would be counted as two and not swallowed as one. A
            // tag with attributes does not match and would leave the count at 0.
            const QRegularExpression inline_(u"<%1>(.*?)</%1>"_s.arg(tag),
                                             QRegularExpression::DotMatchesEverythingOption);
            auto blocks = inline_.globalMatch(page);
            int count = 0;
            while (blocks.hasNext()) {
                const QByteArray content = blocks.next().captured(1).toUtf8();
                QVERIFY(!content.trimmed().isEmpty());
                // Browsers hash the exact text between the tags, white space included. The content
                // is therefore hashed untrimmed; trimming above serves just the check for
                // emptiness.
                const QString hash =
                    QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toBase64());
                // The hash has to follow the directive's name directly, so another source placed
                // before it would fail here.
                QVERIFY2(policy.contains(u"%1 'sha256-%2'"_s.arg(directive, hash)), qPrintable(policy));
                ++count;
            }
            QCOMPARE(count, 1);
        }
    }

    // What /stand.json holds: the figures the window shows, start numbers only by default.
    void standingsContent()
    {
        const Reply reply = ask(port_, get("/stand.json"));
        QCOMPARE(reply.status, 200);
        const QJsonObject o = QJsonDocument::fromJson(reply.body).object();
        QCOMPARE(o.value(u"title"_s).toString(), u"Lindenlauf 2026"_s);
        // 6000 + 6000 + 345 + 1.
        QCOMPARE(o.value(u"totalLaps"_s).toInteger(), 12346);
        QStringList classes;
        for (const QJsonValue &c : o.value(u"classes"_s).toArray())
            classes.append(u"%1=%2"_s.arg(c[u"name"_s].toString()).arg(c[u"laps"_s].toInteger()));
        // Sorted by laps, not by name: U14 has 6000 + 345 = 6345 and comes before U8 with 6000.
        QCOMPARE(classes.join(u','), u"U14=6345,U8=6000,U10=1"_s);
        QStringList top;
        for (const QJsonValue &r : o.value(u"top"_s).toArray()) {
            QVERIFY(!r.toObject().contains(u"firstName"_s));
            top.append(u"%1. %2=%3"_s.arg(r[u"rank"_s].toInt()).arg(r[u"number"_s].toInt()).arg(r[u"laps"_s].toInt()));
        }
        // Tied runners share a rank and the next one skips ahead: 7 and 12 are both first, so 30
        // is third.
        QCOMPARE(top.join(u','), u"1. 7=6000,1. 12=6000,3. 30=345,4. 41=1"_s);
        // "250" is the figure in the sample pledge. Sample laps must not contain these digits: a
        // count of 1250 would trip this check.
        for (const char *secret : {"Anna", "Ben", "Geheimname", "Zuname", "Hildegard", "250"})
            QVERIFY2(!reply.body.contains(secret), secret);
    }

    // Devices are told apart by address and forgotten a minute after they last asked.
    void devicesInTheLastMinute()
    {
        // Shared with the server, which keeps the clock for the tests after this one.
        const auto clock = std::make_shared<qint64>(1'000'000);
        // An alias for the value the server's clock reads, so adding to it moves the server's
        // time. Time stands still otherwise, which makes the limits below exact to the
        // millisecond.
        qint64 &now = *clock;
        server_->setClock([clock] { return *clock; });
        // Earlier tests asked from this same address; the count has to be back at zero before this
        // test's own requests.
        now += 2 * netview::StandingsServer::DeviceWindowMs;
        QCOMPARE(server_->devicesInLastMinute(), 0);
        QCOMPARE(ask(port_, get("/stand.json")).status, 200);
        QCOMPARE(ask(port_, get("/")).status, 200);
        // Two requests from one address are one device.
        QCOMPARE(server_->devicesInLastMinute(), 1);
        // The limit is inclusive: a device exactly one window old still counts, and one
        // millisecond later it does not.
        now += netview::StandingsServer::DeviceWindowMs;
        QCOMPARE(server_->devicesInLastMinute(), 1);
        now += 1;
        QCOMPARE(server_->devicesInLastMinute(), 0);
    }

    // A port that is taken: no server, and the reason.
    void portTaken()
    {
        // port_ is still held by server_, so a second start on it has to fail.
        QString error;
        QVERIFY(!netview::StandingsServer::start(QHostAddress::LocalHost, port_, &error));
        QVERIFY(!error.isEmpty());
    }

    // The page in a real browser at a phone's size, after its script ran: the title, the grouped
    // total, the classes by laps, tied ranks, start numbers only. The screenshot stays in the
    // build folder (tests/netview/artifacts) for a look.
    void pageInBrowser()
    {
        const QString browser = chromium();
        if (browser.isEmpty())
            QSKIP("chromium is not installed (scripts/install-deps.sh installs it)");
        // A throwaway profile for both browser runs, deleted when the test ends.
        QTemporaryDir profile;
        QVERIFY(profile.isValid());
        QVERIFY(QDir().mkpath(QStringLiteral(ARTIFACTS_DIR)));
        const QString screenshot = QStringLiteral(ARTIFACTS_DIR) + u"/stand-390x844.png"_s;
        // Otherwise a picture from an earlier run could pass the checks although this run wrote
        // none.
        QFile::remove(screenshot);
        // The window width is what the screenshot is measured against below. The virtual time
        // budget gives the page's script time to fetch and show the standings before the browser
        // writes its output.
        const QStringList common{u"--headless"_s,
                                 u"--no-sandbox"_s,
                                 u"--disable-gpu"_s,
                                 u"--disable-quic"_s,
                                 u"--no-first-run"_s,
                                 u"--disable-background-networking"_s,
                                 u"--disable-component-update"_s,
                                 u"--disable-sync"_s,
                                 u"--hide-scrollbars"_s,
                                 u"--user-data-dir="_s + profile.path(),
                                 u"--window-size=390,844"_s,
                                 u"--virtual-time-budget=3000"_s};
        const QString url = u"http://127.0.0.1:%1/"_s.arg(port_);
        // Returns what the browser printed, or nothing if it did not start, which then fails the
        // checks on the text.
        const auto run = [&](const QStringList &what) {
            QProcess process;
            process.start(browser, common + what + QStringList{url});
            if (!process.waitForStarted())
                return QByteArray();
            // The server answers on this thread: wait in the event loop.
            if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 90000)) {
                // After 90 seconds the browser is ended and waited for, so the process object is
                // not destroyed while it still runs.
                process.kill();
                process.waitForFinished();
            }
            return process.readAllStandardOutput();
        };

        const QString dom = QString::fromUtf8(run({u"--dump-dom"_s}));
        QVERIFY2(dom.contains(u"<h1 id=\"titel\">Lindenlauf 2026</h1>"_s), qPrintable(dom));
        QVERIFY2(dom.contains(u"<div id=\"gesamt\" class=\"zahl\">12.346</div>"_s), qPrintable(dom));
        // Works on a copy because remove() changes the string in place. Without tags, neighbouring
        // texts run together: class "U14" and laps "6.345" become "U146.345".
        const QString plain = QString(dom).remove(QRegularExpression(u"<[^>]*>"_s));
        const qsizetype u14 = plain.indexOf(u"U146.345"_s), u8 = plain.indexOf(u"U86.000"_s),
                        u10 = plain.indexOf(u"U101"_s);
        // A missing class gives -1 and breaks this chain too, so it checks presence as well as
        // order.
        QVERIFY2(u14 >= 0 && u14 < u8 && u8 < u10, qPrintable(plain));
        // The average for U14: 6345 laps over 2 participants is 3172.5, written the German way.
        QVERIFY2(plain.contains(u"3.172,50 Runden je Teilnehmer"_s), qPrintable(plain));
        // Rank, start number and laps without gaps: "1. 76.000" is rank 1, number 7, 6.000 laps,
        // and "4. 411" is rank 4, number 41, 1 lap.
        for (const QString &line : {u"1. 76.000"_s, u"1. 126.000"_s, u"3. 30345"_s, u"4. 411"_s})
            QVERIFY2(plain.contains(line), qPrintable(line + u" in: "_s + plain));
        QVERIFY2(plain.contains(u"Stand: "_s), qPrintable(plain));
        // Searched in the full markup, so a name hidden in an attribute would be found as well.
        for (const QString &secret : {u"Anna"_s, u"Geheimname"_s, u"Hildegard"_s})
            QVERIFY(!dom.contains(secret));

        // A second browser run whose output is ignored; loading the picture shows whether it
        // worked.
        run({u"--screenshot="_s + screenshot});
        const QImage picture(screenshot);
        QVERIFY2(!picture.isNull(), qPrintable(screenshot));
        QCOMPARE(picture.width(), 390);
        // The total's blue stands on the white page.
        bool blue = false;
        // The colour must match exactly, so blended pixels at the edges of the digits do not
        // count. Both loops stop at the first hit.
        for (int y = 0; y < picture.height() && !blue; ++y)
            for (int x = 0; x < picture.width() && !blue; ++x)
                blue = picture.pixel(x, y) == qRgb(0x1b, 0x5f, 0xa3);
        QVERIFY(blue);
    }

    // First names when the organiser allowed them; surnames never.
    void firstNamesWhenAllowed()
    {
        // Same figures as before; just the flag for first names differs.
        server_->setStandings(sponsoring::StandingsJson(sampleFigures(), u"Lindenlauf 2026"_s, true));
        const Reply reply = ask(port_, get("/stand.json"));
        const QJsonArray top = QJsonDocument::fromJson(reply.body).object().value(u"top"_s).toArray();
        // Number 7 comes first among the two tied runners, so the first entry is Anna.
        QCOMPARE(top[0].toObject().value(u"firstName"_s).toString(), u"Anna"_s);
        QVERIFY(!reply.body.contains("Geheimname"));
        // Puts back the standings the other tests compare with.
        server_->setStandings(standings_);
    }
};

// No GUI application is needed: the sockets and the browser process need just an event loop, and
// QImage works without a display.
QTEST_GUILESS_MAIN(TestNetview)
#include "test_netview.moc"
