// Renders the pictures of the dialogs in docs/ from the large synthetic event (3000 runners,
// 600,000 passages, some read twice) with lists of names and pledges, saved as an event file
// whose title the texts accepted last give, offscreen; the payments from a small school run
// with a bank statement, as a treasurer sees them. Settings go to a scratch folder.
// Usage: make_screenshots DOCS_FOLDER [EVENT_FILE]; the large event stays in EVENT_FILE when
// given, so that the real program can be photographed with it.
#include "app/appwindow.h"
#include "app/documenttextsdialog.h"
#include "app/eventcontroller.h"
#include "app/eventday.h"
#include "app/minlaptimedialog.h"
#include "app/translations.h"
#include "event/eventdata.h"
#include "event/eventfile.h"
#include "eventgen.h"
#include "payments/reference.h"
#include "sponsoring/money.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

namespace {

const char16_t *const kNames[] = {u"Müller", u"Schmidt", u"Schneider", u"Fischer",  u"Weber", u"Meyer",
                                  u"Wagner", u"Becker",  u"Schulz",    u"Hoffmann", u"Koch",  u"Richter"};
const char16_t *const kFirstNames[] = {u"Anna",   u"Ben", u"Clara", u"David", u"Emma", u"Finn", u"Greta",
                                       u"Hannes", u"Ida", u"Jonas", u"Lena",  u"Mats", u"Nele"};

QString pick(const char16_t *const *list, std::size_t size, int n)
{
    // The index wraps around the list, so n may be any number from 0 up. There are 12 surnames and
    // 13 first names, so the pairs made in main repeat only after 156 runners.
    return QString::fromUtf16(list[std::size_t(n) % size]);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// Answers every file dialog with one name.
struct FixedPrompt final : app::FilePrompt {
    // Must be set before the window asks for a file; main does so just before saveEventAs.
    QString path;
    std::optional<QString> ask(Mode, const QString &, const QString &, const QString &) override { return path; }
};

bool save(QWidget *widget, const QString &path)
{
    // The widget is shown and its pending events are handled first, so that the layout is settled
    // when the picture is taken. A failure is printed and returned, and the caller can go on to
    // the next picture.
    widget->show();
    QApplication::processEvents();
    const bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "written:" : "FAILED:", qPrintable(path));
    return ok;
}

// A small run as an event: six runners, ten sponsors, one bank statement in which most pay by
// the reference, one pays too little, one too much, one names two references, one is found by
// its amount and name, and one transfer for two sponsors is split by hand.
bool paymentsPicture(const QDir &docs, const QDir &work)
{
    const QString eventPath = work.filePath(QStringLiteral("schullauf.sponsorenlauf"));
    {
        // The block ends the life of the NewEventFile before the window opens the same path.
        event::NewEventFile created(eventPath, event::NewEventCode());
        created.commit();
    }
    QByteArray laps;
    const int runners[] = {3, 7, 12, 18, 21, 25};
    for (int i = 0; i < 6; ++i)
        for (int lap = 0; lap <= 8 + i; ++lap) {
            // Runner i starts 17 seconds after the one before and needs 11 seconds more for a lap.
            // Number 3 passes at 10:00:00, 10:03:50 and so on, nine times in all; number 25 passes
            // 14 times, the last at 11:03:10.
            const int seconds = 10 * 3600 + i * 17 + lap * (230 + i * 11);
            laps += QStringLiteral("%1   %2:%3:%4   A\r\n")
                        .arg(runners[i], 4, 10, QChar(u'0'))
                        .arg(seconds / 3600, 2, 10, QChar(u'0'))
                        .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
                        .arg(seconds % 60, 2, 10, QChar(u'0'))
                        .toUtf8();
        }
    const QByteArray participants = QStringLiteral("Nr;Name;Vorname;Klasse\r\n3;Weber;Lena;5a\r\n7;Koch;Finn;5a\r\n"
                                                   "12;Becker;Ida;6b\r\n18;Wagner;Jonas;6b\r\n21;Richter;Emma;7c\r\n"
                                                   "25;Schulz;Mats;7c\r\n")
                                        .toUtf8();
    // The calls below name sponsors by their place in this list, counted from 1: 4 is Autohaus
    // Brandt, 7 the Kiosk am Markt. Inserting a row shifts the numbers after it, and the payments
    // would no longer fit their payers. Sponsor 10 gets no payment.
    const QByteArray sponsors =
        QStringLiteral("Nr;Sponsor;Betrag je Runde;Festbetrag\r\n3;Oma Weber;2;\r\n3;Bäckerei Sonnenschein;;20\r\n"
                       "7;Familie Koch;1,50;\r\n7;Autohaus Brandt;;50\r\n12;Familie Becker;1;10\r\n"
                       "18;Opa Wagner;3;\r\n18;Kiosk am Markt;;15\r\n21;Familie Richter;2;\r\n"
                       "25;Zahnarztpraxis Dr. Schulz;;40\r\n25;Sparverein Lindenhof;0,50;\r\n")
            .toUtf8();
    const QString lapPath = work.filePath(QStringLiteral("station1.txt"));
    const QString participantPath = work.filePath(QStringLiteral("teilnehmer.csv"));
    const QString sponsorPath = work.filePath(QStringLiteral("sponsoren.csv"));
    if (!writeFile(lapPath, laps) || !writeFile(participantPath, participants) || !writeFile(sponsorPath, sponsors))
        return false;

    app::AppWindow window;
    if (!window.events().openEventFrom(eventPath))
        return false;
    window.form().importFile(lapPath);
    window.loadParticipantListFrom(participantPath);
    window.loadSponsorListFrom(sponsorPath);
    // Taken once laps, runners and pledges are loaded, because the statement is made from this
    // ledger's event code and amounts. A change to the laps or pledges above therefore carries
    // over into the payments.
    const payments::Ledger due = window.currentLedger();
    const QString code = due.eventCode();
    const auto ref = [&code](int number) {
        return payments::PrintedReference(payments::SponsorReference(code, number));
    };
    const auto amount = [&due](int number) { return due.sponsor(number)->amount; };
    const auto money = [](sponsoring::Cents cents) { return sponsoring::FormatCents(cents); };
    QByteArray statement = "Buchungstag;Betrag;Verwendungszweck;Name Zahlungsbeteiligter;IBAN Zahlungsbeteiligter\r\n";
    int payer = 0;
    // Appends one line to the statement. The running payer number gives each payer a different
    // account: the first gets DE24 at the front and 040123 at the end. The last call of arg fills
    // four places in one pass, so a percent sign in a text is not taken for a place marker.
    const auto add = [&statement, &payer](int day, const QString &value, const QString &text, const QString &name) {
        ++payer;
        // Looks like a German IBAN; nothing checks a payer's.
        const QString iban = QStringLiteral("DE%1").arg(17 + payer * 7) + QStringLiteral("500105170648")
            + QStringLiteral("%1").arg(payer * 40123, 6, 10, QChar(u'0'));
        statement += QStringLiteral("%1.06.2026;%2;%3;%4;%5\r\n")
                         .arg(day, 2, 10, QChar(u'0'))
                         .arg(value, text, name, iban)
                         .toUtf8();
    };
    add(15, money(amount(1)), QStringLiteral("Sponsorenlauf %1").arg(ref(1)), QStringLiteral("Gisela Weber"));
    add(15, money(amount(2)), ref(2), QStringLiteral("Baeckerei Sonnenschein GmbH"));
    add(16, money(amount(4)), QStringLiteral("%1 Spende").arg(ref(4)), QStringLiteral("Autohaus Brandt KG"));
    // Amounts are in cents, so this payment is 5,00 short and the next one 10,00 over.
    add(16, money(amount(5) - 500), QStringLiteral("Lauf Ida %1").arg(ref(5)), QStringLiteral("Thomas Becker"));
    add(17, money(amount(9) + 1000), ref(9), QStringLiteral("Dr. Petra Schulz"));
    // Carries no reference, so only the amount and the payer's name point to sponsor 7.
    add(17, money(amount(7)), QStringLiteral("Spende Sponsorenlauf"), QStringLiteral("Kiosk am Markt"));
    add(18, QStringLiteral("10,00"), QStringLiteral("%1 und %2").arg(ref(6), ref(8)), QStringLiteral("H. Wagner"));
    // The sum for sponsors 3 and 8, without a reference. The payer's name must stay the same as
    // the one searched for below, or the booking is not split.
    add(19, money(amount(3) + amount(8)), QStringLiteral("Sponsorenlauf Koch und Richter"),
        QStringLiteral("Koch Richter GbR"));
    const QString statementPath = work.filePath(QStringLiteral("umsaetze-juni.csv"));
    if (!writeFile(statementPath, statement))
        return false;
    window.readBankStatementsFrom({statementPath});
    // A second ledger, fetched after the statement was read, since the first one was taken before
    // there were bookings. The booking is looked up by its payer's name, so its place in the
    // ledger does not matter, and the two parts add up to the amount transferred.
    const payments::Ledger read = window.currentLedger();
    for (std::size_t i = 0; i < read.bookings().size(); ++i)
        if (read.bookings()[i].entry.booking.name == QStringLiteral("Koch Richter GbR"))
            window.assignBooking(i, {{3, amount(3)}, {8, amount(8)}});
    window.showPayments();
    app::PaymentsDialog *dialog = window.paymentsDialog();
    if (!dialog)
        return false;
    dialog->resize(1040, 480);
    bool ok = save(dialog, docs.filePath(QStringLiteral("zahlungen.png")));
    // The same dialog is photographed twice, so the tab has to change between the two pictures.
    dialog->tabs()->setCurrentIndex(1);
    dialog->resize(1180, 400);
    // save stands before ok so that it runs even when an earlier picture failed; main does the
    // same.
    ok = save(dialog, docs.filePath(QStringLiteral("zahlungen-buchungen.png"))) && ok;
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform when the QApplication is built, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    app::InstallGermanQtTexts(application);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "Aufruf: make_screenshots ORDNER [VERANSTALTUNGSDATEI]\n");
        return 2;
    }
    const QDir docs(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir work;
    QTemporaryDir settings;
    // QSettings without arguments finds its place by these two names, and the paths must be set
    // before the first QSettings object is made.
    QCoreApplication::setOrganizationName(QStringLiteral("sponsorenlauf-bilder"));
    QCoreApplication::setApplicationName(QStringLiteral("sponsorenlauf-bilder"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    // The texts accepted last, which a new event file takes as its own.
    QSettings().setValue(app::textkeys::Title, QStringLiteral("Sponsorenlauf der Lindenschule 2026"));
    QSettings().setValue(app::textkeys::Date, QStringLiteral("12. Juni 2026"));
    // The small run shares the scratch folder with the large event. Its teilnehmer.csv and
    // sponsoren.csv are overwritten further down, but by then its window is gone. Its station1.txt
    // does not clash with station01.txt.
    if (!paymentsPicture(docs, QDir(work.path())))
        return 1;
    bench::EventOptions options;
    // About 18,000 extra records on top of the 600,000 passages.
    options.doubleReadsPerMille = 30;
    const std::vector<QString> paths = bench::writeEvent(bench::generateEvent(options), work.path());

    QByteArray participants("Nr;Name;Vorname;Klasse\r\n");
    // The literal is split because the c of "chst" is itself a hex digit and would be read as part
    // of the escape before it.
    QByteArray sponsors("Nr;Sponsor;Betrag je Runde;Festbetrag;H\xC3\xB6"
                        "chstbetrag\r\n");
    // The upper end matches the default number of participants in EventOptions. Runner 1 becomes
    // Ben Becker in class 6b.
    for (int n = 1; n <= 3000; ++n) {
        participants += QStringLiteral("%1;%2;%3;%4%5\r\n")
                            .arg(n)
                            .arg(pick(kNames, std::size(kNames), n * 7), pick(kFirstNames, std::size(kFirstNames), n))
                            .arg(5 + n % 6)
                            .arg(QChar(u'a' + n % 4))
                            .toUtf8();
        // Each runner gets two sponsors, one paying per lap and one a fixed sum. The family takes
        // the runner's surname because both use n * 7. Runner 1 has Familie Becker with 1,50 a lap
        // and Firma Schmidt with 10; the fixed sums run from 5 to 20.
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

    // Declared before the window, which is given a pointer to it, so that it is destroyed after
    // the window.
    FixedPrompt prompt;
    app::WindowSeams seams;
    seams.filePrompt = &prompt;
    app::AppWindow window(seams);
    for (const QString &path : paths)
        window.form().importFile(path);
    window.loadParticipantListFrom(participantPath);
    window.loadSponsorListFrom(sponsorPath);
    // A relative name is taken from the current folder. Without the argument the event goes into
    // the scratch folder and is removed with it at the end.
    prompt.path = argc == 3 ? QDir().absoluteFilePath(QString::fromLocal8Bit(argv[2]))
                            : work.filePath(QStringLiteral("lindenschule.sponsorenlauf"));
    window.events().saveEventAs();
    // The result of saving is read from the window's event path, which must now be the one the
    // prompt gave.
    if (window.events().eventPath() != prompt.path) {
        std::fprintf(stderr, "FAILED: the event could not be saved\n");
        return 1;
    }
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
    // Declared after its parent window, so it is destroyed first and leaves the parent's list of
    // children. In the other order the window would try to delete an object on the stack.
    app::MinLapTimeDialog chooser(window.form().state(), window.form().state().MinLapSeconds, &window);
    chooser.resize(820, 600);
    ok = save(&chooser, docs.filePath(QStringLiteral("mindestrundenzeit.png"))) && ok;

    window.eventDay().showAudienceView();
    if (app::AudienceView *view = window.eventDay().audienceView()) {
        // Ends a full-screen or maximised state first, so that the size set next can apply.
        view->showNormal();
        view->resize(1920, 1080);
        ok = save(view, docs.filePath(QStringLiteral("anzeige-zuschauer.png"))) && ok;
        view->close();
    }
    // One failed picture is enough for status 1, though the remaining ones are still attempted.
    return ok ? 0 : 1;
}
