/*
 * Tests the program at its outer edges: what it does when started as a process, how it reads its
 * command line and how it asks a yes/no question. The process tests start the built executable
 * with an environment that points to a scratch home, then judge it by its output or by what it
 * serves over HTTP. The other tests call the option parser and the question box directly in the
 * test's process. Functions ending in _data supply the rows for the test of the same name, which
 * runs once for each row.
 */
#include "app/questionprompt.h"
#include "app/startoptions.h"
#include "app/translations.h"
#include "event/eventfile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#if defined(SPONSORENLAUF_NETWORK_VIEW)
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#endif
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Calls answer with the message box once it is open and modal; gives up after about five seconds.
void whenBoxOpens(const std::function<void(QMessageBox *)> &answer, int attempts = 500)
{
    // Each timer fires once and sets up the next with one attempt less, so the search goes on
    // inside the event loop that the modal box runs. The answer is copied into the timer's
    // function, but whatever it holds by reference must live until the box has been answered. When
    // the attempts run out nothing is called, and the caller has to notice that itself.
    QTimer::singleShot(10, qApp, [answer, attempts] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); box && box->isVisible())
            answer(box);
        else if (attempts > 0)
            whenBoxOpens(answer, attempts - 1);
    });
}

} // namespace

class TestProgram : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // For the question box below; the program's own installation is tested through the program.
        QVERIFY(app::InstallGermanQtTexts(*QCoreApplication::instance()));
    }

    // The real program, started as a user starts it, shows Qt's own dialog texts in German
    // whatever the user's locale: main() installs the translations. Observed by a plugin that Qt
    // itself loads into the program (tests/app/windowprobe.cpp), which opens "Datei hinzufügen…".
    void programShowsGermanQtTexts_data()
    {
        // The C locale names no language, so German texts in that row can only come from the
        // program's own choice.
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << u"C.UTF-8"_s;
        QTest::newRow("German") << u"de_DE.UTF-8"_s;
    }
    void programShowsGermanQtTexts()
    {
        QFETCH(QString, locale);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcess program;
        // Starts from the test's own environment and replaces only what the test must control, so
        // the program still finds its libraries.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Draws into memory, so the test needs no display.
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        // Qt searches this directory for plugins as well; the next variable names the one to load
        // at startup. The path is a macro that the build must define.
        environment.insert(u"QT_PLUGIN_PATH"_s, QStringLiteral(PROBE_PLUGIN_PATH));
        environment.insert(u"QT_QPA_GENERIC_PLUGINS"_s, u"windowprobe"_s);
        environment.insert(u"LC_ALL"_s, locale);
        // Holds the locale without its encoding: de_DE.UTF-8 becomes de_DE. It is set along with
        // LC_ALL so that a value inherited from the user's session cannot choose the language.
        environment.insert(u"LANGUAGE"_s, locale.section(u'.', 0, 0));
        // Whatever the program remembers goes to a scratch home, never to the user's.
        environment.insert(u"HOME"_s, home.path());
        environment.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(home.path());
        program.start(QStringLiteral(SPONSORENLAUF_PROGRAM), QStringList{});
        QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
        // The program is expected to end by itself within two minutes. If it hangs, it is killed
        // and waited for, so that no process outlives the test.
        if (!program.waitForFinished(120000)) {
            program.kill();
            program.waitForFinished();
            QFAIL(qPrintable(u"the program did not end; probe loaded? "_s
                             + QString::fromUtf8(program.readAllStandardError())));
        }
        const QString output = QString::fromUtf8(program.readAllStandardOutput());
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0, qPrintable(output + errors));
        // The output is compared by whole lines: a button text counts only if nothing else stands
        // on its line.
        const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
        for (const QString &line : {u"Fenster: Auswertung Sponsorenlauf"_s, u"Knopf: Öffnen"_s, u"Knopf: Abbrechen"_s,
                                    u"Beschriftung: Dateiname:"_s})
            QVERIFY2(lines.contains(line), qPrintable(u"missing \""_s + line + u"\" in:\n"_s + output));
        // Looks for the English texts as well, since a dialog with both languages would pass the
        // check above.
        for (const QString &english : {u"Knopf: Open"_s, u"Knopf: Cancel"_s, u"Beschriftung: File name:"_s})
            QVERIFY2(!lines.contains(english), qPrintable(output));
    }

    // A file given on the command line (a double-click on an event in the file manager) opens that
    // event once the window is up; the window's title names it.
    void programOpensEventGivenOnCommandLine()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // The blank and the umlaut in the name check that the path reaches the program in one
        // piece. The title expected below is this name without its extension.
        const QString path = home.filePath(u"Sponsorenlauf Süd.sponsorenlauf"_s);
        {
            // The inner scope ends the writing object before the program is started on the same
            // file.
            event::NewEventFile created(path, u"K7Q2"_s);
            created.commit();
        }
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"QT_PLUGIN_PATH"_s, QStringLiteral(PROBE_PLUGIN_PATH));
        environment.insert(u"QT_QPA_GENERIC_PLUGINS"_s, u"windowprobe"_s);
        // The same title is looked for in the output below; the two texts must change together.
        environment.insert(u"WINDOWPROBE_TITLE"_s, u"Sponsorenlauf Süd – Auswertung Sponsorenlauf"_s);
        environment.insert(u"HOME"_s, home.path());
        environment.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
        // The counterpart on Windows of the configuration directory set above, so the scratch home
        // is used there as well.
        environment.insert(u"APPDATA"_s, home.filePath(u"config"_s));
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(home.path());
        program.start(QStringLiteral(SPONSORENLAUF_PROGRAM), {path});
        QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
        if (!program.waitForFinished(120000)) {
            program.kill();
            program.waitForFinished();
            QFAIL("the program did not end");
        }
        const QString output = QString::fromUtf8(program.readAllStandardOutput());
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
                 qPrintable(output + QString::fromUtf8(program.readAllStandardError())));
        QVERIFY2(output.contains(u"Fenster: Sponsorenlauf Süd – Auswertung Sponsorenlauf"_s), qPrintable(output));
    }

    // Each row is a command line with the result expected. For an invalid one the last two columns
    // stay empty, as the test returns before it reads them.
    void startOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("listen"); // "address:port", empty for none

        QTest::newRow("nothing") << QStringList{} << true << QString() << QString();
        QTest::newRow("an event") << QStringList{u"lauf.sponsorenlauf"_s} << true << u"lauf.sponsorenlauf"_s
                                  << QString();
        QTest::newRow("kiosk") << QStringList{u"--network-view"_s, u"192.168.1.20:8080"_s, u"lauf.sponsorenlauf"_s}
                               << true << u"lauf.sponsorenlauf"_s << u"192.168.1.20:8080"_s;
        // The same parts as in the row above in the other order: the event may stand before or
        // after the option.
        QTest::newRow("the event first") << QStringList{u"lauf.sponsorenlauf"_s, u"--network-view"_s, u"127.0.0.1:1"_s}
                                         << true << u"lauf.sponsorenlauf"_s << u"127.0.0.1:1"_s;
        QTest::newRow("no address") << QStringList{u"--network-view"_s} << false << QString() << QString();
#if defined(SPONSORENLAUF_NETWORK_VIEW)
        // These two rows exist only in a build with the network view; the other rows must hold in
        // both builds.
        QTest::newRow("a host name") << QStringList{u"--network-view"_s, u"localhost:8080"_s} << false << QString()
                                     << QString();
        QTest::newRow("IPv6") << QStringList{u"--network-view"_s, u"::1:8080"_s} << false << QString() << QString();
#endif
        QTest::newRow("no port") << QStringList{u"--network-view"_s, u"192.168.1.20"_s} << false << QString()
                                 << QString();
        // Together with the valid port 1 above and 65536 below, this marks the limits: 0 is
        // refused although it fits the number type.
        QTest::newRow("port 0") << QStringList{u"--network-view"_s, u"192.168.1.20:0"_s} << false << QString()
                                << QString();
        QTest::newRow("port too high") << QStringList{u"--network-view"_s, u"192.168.1.20:65536"_s} << false
                                       << QString() << QString();
        QTest::newRow("an unknown option") << QStringList{u"--verbose"_s} << false << QString() << QString();
        QTest::newRow("two events") << QStringList{u"a.sponsorenlauf"_s, u"b.sponsorenlauf"_s} << false << QString()
                                    << QString();
    }
    void startOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, valid);
        QFETCH(QString, event);
        QFETCH(QString, listen);
        // An empty result stands for a command line that is not valid; "nothing" is valid and
        // gives options with no event and no network view.
        const std::optional<app::StartOptions> options = app::ParseStartOptions(arguments);
        QCOMPARE(options.has_value(), valid);
        if (!options)
            return;
        QCOMPARE(options->eventPath, event);
        QCOMPARE(options->networkView ? u"%1:%2"_s.arg(options->networkView->address).arg(options->networkView->port)
                                      : QString(),
                 listen);
    }

    // A kiosk machine: the real program opens the event given and serves its standings at once.
    void programServesNetworkViewAtStart()
    {
#if !defined(SPONSORENLAUF_NETWORK_VIEW)
        QSKIP("built without Qt's HTTP server");
#else
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString path = home.filePath(u"kiosk.sponsorenlauf"_s);
        {
            event::NewEventFile created(path, u"K7Q2"_s);
            event::EventContents contents;
            // Two lines for runner 5 and one for runner 6 make the 3 laps expected in the
            // standings. The laps are stored in the event itself; no station.txt is written to the
            // scratch home.
            contents.lapFiles.push_back({0, u"station.txt"_s, home.filePath(u"station.txt"_s),
                                         "0005   10:00:00   A\r\n0005   10:05:00   A\r\n0006   10:00:00   A\r\n",
                                         QDateTime::currentDateTimeUtc()});
            created.addContents(contents);
            created.commit();
        }
        quint16 port = 0;
        {
            // Listening on port 0 lets the system pick a free port. The inner scope closes this
            // server again, because the program has to listen on the same port.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"HOME"_s, home.path());
        environment.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
        environment.insert(u"APPDATA"_s, home.filePath(u"config"_s));
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(home.path());
        program.start(QStringLiteral(SPONSORENLAUF_PROGRAM), {u"--network-view"_s, u"127.0.0.1:%1"_s.arg(port), path});
        QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
        QNetworkAccessManager manager;
        QJsonObject standings;
        // The program needs time to start, so a failed request is tried again after half a second:
        // 120 attempts give it about a minute. The loop ends with the first reply that holds a
        // JSON object with content.
        for (int attempt = 0; attempt < 120 && standings.isEmpty(); ++attempt) {
            QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(u"http://127.0.0.1:%1/stand.json"_s.arg(port))));
            // The spy is in place before the event loop runs again, so the end of the request
            // cannot be missed.
            QSignalSpy finished(reply, &QNetworkReply::finished);
            QVERIFY(finished.wait(10000));
            if (reply->error() == QNetworkReply::NoError)
                standings = QJsonDocument::fromJson(reply->readAll()).object();
            else
                QTest::qWait(500);
            reply->deleteLater();
        }
        // With the network view on, the program keeps running, so the test ends it. This comes
        // before the comparisons, since a failed one returns at once and would skip it. The exit
        // code is not checked, as a killed process does not end normally.
        program.kill();
        program.waitForFinished();
        // The title served is not the file's name, which is "kiosk" here.
        QCOMPARE(standings.value(u"title"_s).toString(), u"Sponsorenlauf"_s);
        QCOMPARE(standings.value(u"totalLaps"_s).toInteger(), 3);
#endif
    }

    // The question box as the window asks it: Return, Escape or Space as it opens give "Nein";
    // only choosing "Ja" gives yes.
    void questionBoxDefaultsToNein_data()
    {
        // Return and Enter are separate rows because Qt has two key codes, one for the main key
        // and one for the number pad.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("yes");
        QTest::newRow("Return") << u"Return"_s << false;
        QTest::newRow("Enter") << u"Enter"_s << false;
        QTest::newRow("Escape") << u"Escape"_s << false;
        QTest::newRow("Space") << u"Space"_s << false;
        QTest::newRow("click Ja") << u"Ja"_s << true;
    }
    void questionBoxDefaultsToNein()
    {
        QFETCH(QString, answer);
        QFETCH(bool, yes);
        QWidget parent;
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        const QString question = u"Alle Rundendateien entfernen und neu beginnen?"_s;
        // Seen inside the box's own event loop; compared once it is closed, so a failure never
        // leaves the box open.
        bool seen = false;
        QString title, text, yesText, noText;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        // Has to be called before confirm(), which returns only when the box is closed. The
        // variables above are caught by reference and are still alive then, as confirm() runs
        // inside this function.
        whenBoxOpens([&](QMessageBox *box) {
            seen = true;
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->standardButtons();
            // The "&" marks the shortcut letter and is removed so that only the visible text is
            // compared. A missing button gives an empty text, and the comparison below reports it
            // instead of the test crashing here.
            yesText = box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->text().remove(u'&') : QString();
            noText = box->button(QMessageBox::No) ? box->button(QMessageBox::No)->text().remove(u'&') : QString();
            // A key goes where the focus is, as when a user presses it.
            QWidget *target = box->focusWidget() ? box->focusWidget() : box;
            if (answer == u"Return")
                QTest::keyClick(target, Qt::Key_Return);
            else if (answer == u"Enter")
                QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
            else if (answer == u"Escape")
                QTest::keyClick(target, Qt::Key_Escape);
            else if (answer == u"Space")
                QTest::keyClick(target, Qt::Key_Space);
            else
                QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        });
        app::MessageBoxQuestionPrompt prompt(&parent);
        const bool answered = prompt.confirm(question);
        // If the box never opened, nothing was recorded; this says so before the empty values are
        // compared.
        QVERIFY(seen);
        QCOMPARE(title, u"Auswertung Sponsorenlauf"_s);
        QCOMPARE(text, question);
        QCOMPARE(icon, QMessageBox::Question);
        // Compares the whole set, so an extra button such as "Abbrechen" would fail as well.
        QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(yesText, u"Ja"_s);
        QCOMPARE(noText, u"Nein"_s);
        QCOMPARE(answered, yes);
    }
};

QTEST_MAIN(TestProgram)
#include "test_program.moc"
