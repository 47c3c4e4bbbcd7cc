// The audience view shows the event's title: the texts accepted for the documents, kept in the
// event file; another event brings its own, and a view opened later starts with it. The phones
// on the network get the same figures as the view, and nothing of the event once it is closed.
#include "app/appwindow.h"
#include "app/audienceview.h"
#include "app/eventday.h"
#include "event/eventfile.h"
#include "tests/app/windowfakes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#if defined(SPONSORENLAUF_NETWORK_VIEW)
#include "app/networkviewdialog.h"
#include "netview/standingsserver.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#endif

using namespace Qt::StringLiterals;
using namespace windowfakes;

class TestAudienceTitle : public QObject {
    Q_OBJECT
    ScratchSettings settings_;

private Q_SLOTS:
    void init() { settings_.clear(); }
    void titleFollowsTheEvent();
    void phonesSeeWhatTheViewShows();
};

#if defined(SPONSORENLAUF_NETWORK_VIEW)
namespace {

// What a phone gets: the reply's body, or nothing when no server answers.
std::optional<QByteArray> fetch(const QString &url)
{
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(url)));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!finished.wait(10000))
        return std::nullopt;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        return std::nullopt;
    return reply->readAll();
}

} // namespace
#endif

void TestAudienceTitle::phonesSeeWhatTheViewShows()
{
#if !defined(SPONSORENLAUF_NETWORK_VIEW)
    QSKIP("built without Qt's HTTP server");
#else
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FullWindow w;
    app::NetworkViewDialog *dialog = w.window.eventDay().networkView();
    QVERIFY(dialog);
    // Never on by default; the address offered first is not loopback where the machine has one.
    QVERIFY(!dialog->isServing());
    QCOMPARE(dialog->portField()->value(), 8080);
    QVERIFY(!dialog->firstNamesBox()->isChecked());
    const QList<QHostAddress> addresses = app::NetworkViewDialog::localAddresses();
    QVERIFY(!addresses.isEmpty());
    QCOMPARE(dialog->addressField()->currentText(), addresses.front().toString());
    QCOMPARE(addresses.front().isLoopback(),
             std::all_of(addresses.begin(), addresses.end(), [](const QHostAddress &a) { return a.isLoopback(); }));

    w.window.loadParticipantListFrom(writeFile(
        dir, u"teilnehmer.csv"_s,
        "Nr;Name;Vorname;Klasse\r\n1;Berg;Anna;U14\r\n2;Klein;Ben;U8\r\n3;Lang;Cem;U8\r\n4;Kurz;Dana;U14\r\n"));
    w.trigger(u"Datei hinzufügen…"_s,
              writeFile(dir, u"station.txt"_s,
                        "0001   10:00:00   A\r\n0001   10:05:00   A\r\n0001   10:10:00   A\r\n"
                        "0002   10:00:00   A\r\n0002   10:05:00   A\r\n0002   10:10:00   A\r\n"
                        "0003   10:00:00   A\r\n0004   10:00:00   A\r\n"));
    w.trigger(u"Veranstaltung speichern unter…"_s, dir.filePath(u"lauf.sponsorenlauf"_s));
    w.window.eventDay().showAudienceView();
    QPointer<app::AudienceView> view = w.window.eventDay().audienceView();
    QVERIFY(view);
    w.window.eventDay().setNumbersOnly(true);

    QVERIFY(w.window.eventDay().startNetworkView(u"127.0.0.1"_s, 0));
    QVERIFY(dialog->isServing());
    const QString url = dialog->url();
    QVERIFY(url.startsWith(u"http://127.0.0.1:"_s));
    QCOMPARE(dialog->urlLabel()->text(), url);
    bool said = false;
    for (QLabel *label : w.window.statusBar()->findChildren<QLabel *>())
        said = said || (!label->isHidden() && label->text() == u"Im Netzwerk: "_s + url);
    QVERIFY(said);

    // The QR code holds the address, as a phone's camera reads it.
    const QString zbar = QStandardPaths::findExecutable(u"zbarimg"_s);
    if (!zbar.isEmpty()) {
        const QString picture = dir.filePath(u"code.png"_s);
        QVERIFY(dialog->codeLabel()->pixmap().save(picture));
        QProcess reader;
        reader.start(zbar, {u"--raw"_s, u"-q"_s, picture});
        QVERIFY(reader.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()).trimmed(), url);
    }

    // The same figures as the view: the total, the classes in their order (equal laps: U8
    // before U14), the runners with their shared ranks, and only start numbers.
    std::optional<QByteArray> body = fetch(url + u"stand.json"_s);
    QVERIFY(body);
    QJsonObject standings = QJsonDocument::fromJson(*body).object();
    QCOMPARE(standings.value(u"title"_s).toString(), view->titleLabel()->text());
    QCOMPARE(QString::number(standings.value(u"totalLaps"_s).toInteger()), view->totalLabel()->text());
    QStringList classes;
    for (const QJsonValue &c : standings.value(u"classes"_s).toArray())
        classes.append(c[u"name"_s].toString());
    QCOMPARE(classes, view->shownClasses());
    QCOMPARE(classes, (QStringList{u"U8"_s, u"U14"_s}));
    QStringList runners;
    for (const QJsonValue &r : standings.value(u"top"_s).toArray())
        runners.append(u"%1. %2: %3"_s.arg(r[u"rank"_s].toInt()).arg(r[u"number"_s].toInt()).arg(r[u"laps"_s].toInt()));
    QCOMPARE(runners, view->shownRunners());
    QCOMPARE(runners, (QStringList{u"1. 1: 3"_s, u"1. 2: 3"_s, u"3. 3: 1"_s, u"3. 4: 1"_s}));
    QVERIFY(!body->contains("Anna"));
    QVERIFY(!body->contains("Berg"));
    QTRY_COMPARE_WITH_TIMEOUT(dialog->devicesLabel()->text(), u"1 Gerät hat in der letzten Minute gefragt."_s, 5000);

    // First names only once the organiser ticks the box.
    dialog->firstNamesBox()->setChecked(true);
    body = fetch(url + u"stand.json"_s);
    QVERIFY(body && body->contains("Anna") && !body->contains("Berg"));
    // The tick is the event's: kept in its file at once.
    const QString eventPath = dir.filePath(u"lauf.sponsorenlauf"_s);
    const auto storedTick = [&eventPath] {
        event::EventFile reader(eventPath, event::EventFile::Access::ReadOnly);
        return reader.read(false).setting(event::keys::NetworkFirstNames);
    };
    QCOMPARE(storedTick(), std::optional<QString>(u"1"_s));

    // New laps reach the phones as they reach the view.
    w.trigger(u"Datei hinzufügen…"_s,
              writeFile(dir, u"nachtrag.txt"_s, "0004   10:20:00   B\r\n0004   10:30:00   B\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(view->totalLabel()->text(), u"10"_s, 5000);
    body = fetch(url + u"stand.json"_s);
    QVERIFY(body);
    QCOMPARE(QJsonDocument::fromJson(*body).object().value(u"totalLaps"_s).toInteger(), 10);

    // A second server on the same port: refused, and said so.
    const quint16 port = dialog->server()->port();
    app::NetworkViewDialog other(w.errors);
    QVERIFY_THROWS_EXCEPTION(platform::AppError, other.start(QHostAddress::LocalHost, port));
    QVERIFY(!other.isServing());

    // Closing the event (another one begins) stops serving.
    w.trigger(u"Neue Veranstaltung"_s);
    QVERIFY(!dialog->isServing());
    QVERIFY(!fetch(url + u"stand.json"_s));
    // A new event shows start numbers only; the event saved before still has its tick.
    QVERIFY(!dialog->firstNamesBox()->isChecked());
    QVERIFY(w.window.events().openEventFrom(eventPath));
    QVERIFY(dialog->firstNamesBox()->isChecked());
    dialog->firstNamesBox()->setChecked(false);
    QCOMPARE(storedTick(), std::optional<QString>(u"0"_s));
    QVERIFY2(w.errors.shown.isEmpty(), qPrintable(w.errors.shown.join(u'\n')));
#endif
}

void TestAudienceTitle::titleFollowsTheEvent()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FullWindow w;
    const auto acceptTexts = [&w](const QString &title) {
        w.texts.texts->title = title;
        // Printing the results asks for the texts, as every document does.
        w.questions.choice = 2;
        w.trigger(u"Drucken…"_s);
        QCOMPARE(w.printedResults.last().title, title);
    };
    w.trigger(u"Datei hinzufügen…"_s,
              writeFile(dir, u"station.txt"_s, "0001   10:00:00   A\r\n0001   10:05:00   A\r\n"));
    w.window.eventDay().showAudienceView();
    QPointer<app::AudienceView> view = w.window.eventDay().audienceView();
    QVERIFY(view);
    // No texts yet: the view's own word.
    QCOMPARE(view->titleLabel()->text(), u"Sponsorenlauf"_s);

    const QString first = dir.filePath(u"lindenschule.sponsorenlauf"_s);
    w.trigger(u"Veranstaltung speichern unter…"_s, first);
    acceptTexts(u"Sponsorenlauf der Lindenschule 2026"_s);
    QCOMPARE(view->titleLabel()->text(), u"Sponsorenlauf der Lindenschule 2026"_s);
    acceptTexts(u"Lindenlauf 2026"_s);
    QCOMPARE(view->titleLabel()->text(), u"Lindenlauf 2026"_s);

    // Another event gets its own.
    w.trigger(u"Neue Veranstaltung"_s);
    QCOMPARE(w.window.events().eventPath(), QString());
    w.trigger(u"Datei hinzufügen…"_s, writeFile(dir, u"herbst.txt"_s, "0002   10:00:00   A\r\n"));
    w.trigger(u"Veranstaltung speichern unter…"_s, dir.filePath(u"herbst.sponsorenlauf"_s));
    acceptTexts(u"Herbstlauf"_s);
    QCOMPARE(view->titleLabel()->text(), u"Herbstlauf"_s);

    // Opening the first event again brings its title back, from its file.
    QVERIFY(w.window.events().openEventFrom(first));
    QCOMPARE(view->titleLabel()->text(), u"Lindenlauf 2026"_s);

    // A view opened later starts with it.
    view->close();
    QTRY_VERIFY(!view);
    w.window.eventDay().showAudienceView();
    QVERIFY(w.window.eventDay().audienceView());
    QCOMPARE(w.window.eventDay().audienceView()->titleLabel()->text(), u"Lindenlauf 2026"_s);
    QVERIFY2(w.errors.shown.isEmpty(), qPrintable(w.errors.shown.join(u'\n')));
}

QTEST_MAIN(TestAudienceTitle)
#include "test_audiencetitle.moc"
