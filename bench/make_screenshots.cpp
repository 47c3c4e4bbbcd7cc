// Renders the pictures of the dialogs in docs/ from the large synthetic event (3000 runners,
// 600,000 passages, some read twice) with lists of names and pledges, offscreen.
// Usage: make_screenshots DOCS_FOLDER
#include "app/appwindow.h"
#include "app/eventday.h"
#include "app/minlaptimedialog.h"
#include "app/translations.h"
#include "eventgen.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const char16_t *const kNames[] = {u"Müller", u"Schmidt", u"Schneider", u"Fischer",  u"Weber", u"Meyer",
                                  u"Wagner", u"Becker",  u"Schulz",    u"Hoffmann", u"Koch",  u"Richter"};
const char16_t *const kFirstNames[] = {u"Anna",   u"Ben", u"Clara", u"David", u"Emma", u"Finn", u"Greta",
                                       u"Hannes", u"Ida", u"Jonas", u"Lena",  u"Mats", u"Nele"};

QString pick(const char16_t *const *list, std::size_t size, int n)
{
    return QString::fromUtf16(list[std::size_t(n) % size]);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

bool save(QWidget *widget, const QString &path)
{
    widget->show();
    QApplication::processEvents();
    const bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "written:" : "FAILED:", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    app::InstallGermanQtTexts(application);
    if (argc != 2) {
        std::fprintf(stderr, "Aufruf: make_screenshots ORDNER\n");
        return 2;
    }
    const QDir docs(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir work;
    bench::EventOptions options;
    options.doubleReadsPerMille = 30;
    const std::vector<QString> paths = bench::writeEvent(bench::generateEvent(options), work.path());

    QByteArray participants("Nr;Name;Vorname;Klasse\r\n");
    QByteArray sponsors("Nr;Sponsor;Betrag je Runde;Festbetrag;H\xC3\xB6"
                        "chstbetrag\r\n");
    for (int n = 1; n <= 3000; ++n) {
        participants += QStringLiteral("%1;%2;%3;%4%5\r\n")
                            .arg(n)
                            .arg(pick(kNames, std::size(kNames), n * 7), pick(kFirstNames, std::size(kFirstNames), n))
                            .arg(5 + n % 6)
                            .arg(QChar(u'a' + n % 4))
                            .toUtf8();
        sponsors += QStringLiteral("%1;Familie %2;1,50;;\r\n%1;Firma %3;;%4;\r\n")
                        .arg(n)
                        .arg(pick(kNames, std::size(kNames), n * 7), pick(kNames, std::size(kNames), n))
                        .arg(5 + n % 4 * 5)
                        .toUtf8();
    }
    const QString participantPath = work.filePath(QStringLiteral("teilnehmer.csv"));
    const QString sponsorPath = work.filePath(QStringLiteral("sponsoren.csv"));
    if (!writeFile(participantPath, participants) || !writeFile(sponsorPath, sponsors))
        return 1;

    app::AppWindow window;
    for (const QString &path : paths)
        window.form().importFile(path);
    window.loadParticipantListFrom(participantPath);
    window.loadSponsorListFrom(sponsorPath);
    bool ok = save(&window, docs.filePath(QStringLiteral("fenster-mit-menue.png")));

    window.showResults();
    if (auto *results = window.resultsDialog()) {
        // As wide as it opens, for every column.
        ok = save(results, docs.filePath(QStringLiteral("ergebnisse.png"))) && ok;
        results->close();
    }
    window.showProtocol();
    if (auto *protocol = window.protocolDialog()) {
        protocol->resize(800, 560);
        ok = save(protocol, docs.filePath(QStringLiteral("rundenprotokoll.png"))) && ok;
        protocol->close();
    }
    app::MinLapTimeDialog chooser(window.form().state(), window.form().state().MinLapSeconds, &window);
    chooser.resize(820, 600);
    ok = save(&chooser, docs.filePath(QStringLiteral("mindestrundenzeit.png"))) && ok;

    window.eventDay().showAudienceView();
    if (app::AudienceView *view = window.eventDay().audienceView()) {
        view->setTitle(QStringLiteral("Sponsorenlauf 2026"));
        view->showNormal();
        view->resize(1920, 1080);
        ok = save(view, docs.filePath(QStringLiteral("anzeige-zuschauer.png"))) && ok;
        view->close();
    }
    return ok ? 0 : 1;
}
