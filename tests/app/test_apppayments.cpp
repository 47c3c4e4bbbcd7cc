// The window's payments: statements read into the open event (stored, counted, kept after it is
// opened again), the Zahlungen dialog's figures, filter and totals, assignments by hand stored
// at once and undone, the payee checked in the texts dialog, and the reminders written.
#include "windowfakes.h"

#include "app/assignmentdialog.h"
#include "app/cashpaymentdialog.h"
#include "app/paymentsdialog.h"
#include "event/eventfile.h"
#include "payments/bookings.h"
#include "payments/paymenttables.h"
#include "payments/reference.h"
#include "payments/statementfile.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace windowfakes;

namespace {

// Five sponsors by first appearance: 1 Oma Berg 126,00, 2 Autohaus Klein 50,00, 3 Bäckerei Sonne
// 10,00, 4 Verein 0,00, 5 Kiosk Eck 15,00 (fixed amounts, so no laps are needed).
const QByteArray kSponsors = "Nr;Sponsor;Festbetrag\r\n1;Oma Berg;20\r\n2;Autohaus Klein;50\r\n1;Bäckerei Sonne;10\r\n"
                             "2;Oma Berg;106\r\n3;Verein;0\r\n2;Kiosk Eck;15\r\n";

// The columns stay in this order in all the statements built here: day, amount with a decimal
// comma, purpose, payer, IBAN. A row without an IBAN still ends with its semicolon, so that it has
// five fields.
const QByteArray kCsvHeader =
    "Buchungstag;Betrag;Verwendungszweck;Name Zahlungsbeteiligter;IBAN Zahlungsbeteiligter\r\n";

// Builds a sponsor's reference in its printed form, the one the tests look for in the sponsor
// table and in the PDFs. It depends on the event's code, so a statement that pays by reference can
// only be written once the event exists.
QString reference(const QString &code, int number)
{
    return payments::PrintedReference(payments::SponsorReference(code, number));
}

// The bookings in date order: 0 pays sponsor 1 in full by reference, 1 pays 20,00 of sponsor 2,
// 2 pays 12,00 for sponsor 3 (10,00 due), 3 names two sponsors, 4 is the Kiosk's 15,00 without a
// reference (a suggestion), 5 is a payer the list does not know.
QByteArray firstStatement(const QString &code)
{
    // The references fill the places of one literal in a single arg() call, which replaces them in
    // one pass. toUtf8() belongs to that literal alone, and the header, already bytes, is put in
    // front. Paid this way, sponsor 1 has 126,00 of 126,00, sponsor 2 has 20,00 of 50,00 and
    // sponsor 3 has 12,00 of 10,00.
    return kCsvHeader
        + u"01.06.2026;126,00;Sponsorenlauf %1;Oma Berg;DE02120300000000202051\r\n"
          "02.06.2026;20,00;%2 Rate 1;Autohaus Klein GmbH;\r\n"
          "03.06.2026;12,00;Spende %3;Bäckerei Sonne;\r\n"_s
              .arg(reference(code, 1), reference(code, 2), reference(code, 3))
              .toUtf8();
}

// Overlaps the first in one booking.
QByteArray secondStatement(const QString &code)
{
    // The first line repeats the last booking of firstStatement() exactly. Read together, the two
    // files hold 3 + 4 lines but 6 bookings, and the tests rely on that number. Changing a
    // character in only one of the two lines could turn the overlap into a seventh booking.
    return kCsvHeader
        + u"03.06.2026;12,00;Spende %1;Bäckerei Sonne;\r\n"
          "04.06.2026;7,00;%2 %3;Familie Berg-Klein;\r\n"
          "05.06.2026;15,00;Spende Sponsorenlauf;Kiosk Eck;\r\n"
          "06.06.2026;30,00;Sponsorenlauf;Hans Meier;\r\n"_s
              .arg(reference(code, 3), reference(code, 1), reference(code, 2))
              .toUtf8();
}

// Positions in the merged list of both statements, counted from 0 by date: three bookings from the
// first file, then 04.06., 05.06. and 06.06. from the second. They are used as table rows as well,
// which holds only while the booking table is neither filtered nor sorted differently.
constexpr std::size_t kKioskBooking = 4;
constexpr std::size_t kUnknownPayer = 5;

// Returns the text of a PDF, with "-" sending pdftotext's output to stdout. A missing program, a
// crash, an error code or more than 60 seconds all give an empty string. An empty string also
// satisfies a check that some text is absent, so cashListsSaved(), for one, first demands a text
// that must be there.
QString pdftotext(const QString &path)
{
    QProcess process;
    process.start(u"pdftotext"_s, {path, u"-"_s});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The part of a sponsor's account the tests state, with amounts in cents and the status as the
// word the user reads. The defaulted comparison covers all four fields, so QCOMPARE can check
// whole lists of these.
struct Account {
    int number;
    qint64 amount;
    qint64 paid;
    QString status;
    bool operator==(const Account &) const = default;
};

// Keeps the order of the given accounts, so comparing the result also checks how the dialog sorted
// and filtered them. In the unfiltered list, sorted by number, sponsor n stands at position n - 1,
// which is why tests ask for at(4) to get sponsor 5.
QList<Account> accountsOf(const std::vector<payments::SponsorAccount> &sponsors)
{
    QList<Account> accounts;
    for (const payments::SponsorAccount &a : sponsors)
        accounts.append({a.number, a.amount, a.paid, payments::PaymentStatusText(a.status)});
    return accounts;
}

// QTest finds this overload through the type's namespace and prints a failed comparison with it,
// for example "5: 1500/0 offen". The text must come from QTest::toString(), because QTest releases
// it with delete[].
char *toString(const Account &a)
{
    return QTest::toString(u"%1: %2/%3 %4"_s.arg(a.number).arg(a.amount).arg(a.paid).arg(a.status));
}

// An event with the Sponsorenliste, saved under dir, and the window that holds it.
struct Event {
    // Declared first because path is built from it. Members are destroyed in reverse order, so the
    // window closes and lets go of the event file before the temporary folder is removed.
    QTemporaryDir dir;
    QString path = dir.filePath(u"lauf.sponsorenlauf"_s);
    std::unique_ptr<FullWindow> w = std::make_unique<FullWindow>();
    QString code;

    // The order is fixed. The list is loaded first so that the saved event contains it, the code
    // is read back from the saved file, and only then can statements carry valid references. With
    // withStatements false the test gets the code and an event without bookings, and reads its own
    // files.
    explicit Event(bool withStatements = true)
    {
        w->window.loadSponsorListFrom(writeFile(dir, u"sponsoren.csv"_s, kSponsors));
        w->trigger(u"Veranstaltung speichern unter…"_s, path);
        // The temporary EventFile lives until the end of this statement, so the extra read-only
        // access is over before the window stores the statements.
        code = event::EventFile(path, event::EventFile::Access::ReadOnly).code();
        if (withStatements)
            w->window.readBankStatementsFrom({writeFile(dir, u"juni1.csv"_s, firstStatement(code)),
                                              writeFile(dir, u"juni2.csv"_s, secondStatement(code))});
    }
    // Reads the file anew on each call and never asks the window. A test that looks here after a
    // change therefore proves that the change has reached the disk, not just the window's memory.
    event::EventContents contents() const { return event::EventFile(path, event::EventFile::Access::ReadOnly).read(); }
    // Closes the window (and its hold on the file) and opens the event in a new one.
    void reopen()
    {
        // The explicit reset matters: assigning the new window directly would build it while the
        // old one still existed and held the file. Dialog pointers from the old window are no
        // longer valid afterwards, so tests call payments() again. A failing QVERIFY leaves only
        // this function; the calling test goes on, marked as failed.
        w.reset();
        w = std::make_unique<FullWindow>();
        QVERIFY(w->window.events().openEventFrom(path));
    }
    // Goes through the menu entry as a user would and returns the window's dialog. The pointer is
    // null when the entry was refused, as entriesNeedAnEvent() checks, so several tests verify it
    // before using it.
    app::PaymentsDialog *payments()
    {
        w->trigger(u"Zahlungen…"_s);
        return w->window.paymentsDialog();
    }
};

} // namespace

namespace {

// Encodes a small white image in memory. QImage::save() needs the buffer to be open for writing.
// Tests call this more than once and compare the results byte for byte, so the picture must stay
// the same from call to call.
QByteArray signaturePng()
{
    QImage image(40, 12, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The club's data as the texts dialog's page takes it.
void fillReceiptPage(app::DocumentTextsDialog &dialog)
{
    // The empty first line, the blanks around "Schulweg 1" and the line break at the end are
    // deliberate. filledReceiptSettings() expects the three lines without them, so the page has to
    // tidy the text when it takes it.
    dialog.issuerEdit()->setPlainText(u"\nFörderverein der Goethe-Schule e. V.\n Schulweg 1 \n12345 Stadt\n"_s);
    dialog.taxOfficeEdit()->setText(u"Stadt"_s);
    dialog.taxNumberEdit()->setText(u"12/345/67890"_s);
    dialog.exemptionNoticeEdit()->setText(u"14.03.2024"_s);
    dialog.assessmentPeriodEdit()->setText(u"2021 bis 2023"_s);
    dialog.purposesEdit()->setText(u"der Erziehung, Volks- und Berufsbildung"_s);
    dialog.feesDeductibleBox()->setCurrentText(u"nein"_s);
    dialog.placeEdit()->setText(u"Stadt"_s);
    dialog.signerEdit()->setPlainText(u"Anna Schmidt, Vorsitzende"_s);
    // This date needs a signature image, and the page is filled without one. Accepting it as it
    // stands is therefore refused: keptInEvent() loads an image first, while one row of
    // refused_data() relies on the refusal.
    dialog.machineNotifiedEdit()->setText(u"02.01.2025"_s);
    dialog.simplifiedNoteBox()->setChecked(true);
}

payments::ReceiptSettings filledReceiptSettings()
{
    // What fillReceiptPage() must turn into once a signature is loaded: dates as QDate, "nein" as
    // false, the issuer tidied. The two functions have to be changed together, since keptInEvent()
    // compares the dialog's result with this value, and then the event's.
    payments::ReceiptSettings settings;
    settings.issuer = u"Förderverein der Goethe-Schule e. V.\nSchulweg 1\n12345 Stadt"_s;
    settings.taxOffice = u"Stadt"_s;
    settings.taxNumber = u"12/345/67890"_s;
    settings.exemptionNotice = QDate(2024, 3, 14);
    settings.assessmentPeriod = u"2021 bis 2023"_s;
    settings.purposes = u"der Erziehung, Volks- und Berufsbildung"_s;
    settings.membershipFeesDeductible = false;
    settings.place = u"Stadt"_s;
    settings.signer = u"Anna Schmidt, Vorsitzende"_s;
    settings.machineNotifiedOn = QDate(2025, 1, 2);
    settings.signatureImage = signaturePng();
    settings.simplifiedNote = true;
    return settings;
}

} // namespace

using ReceiptPageChange = std::function<void(app::DocumentTextsDialog &)>;
// QTest keeps the values of its data columns as meta types. These declarations let a column hold a
// function that changes the page, a list of expected accounts or a list of shares, and they must
// come before the first addColumn() or QFETCH that uses them.
Q_DECLARE_METATYPE(ReceiptPageChange)
Q_DECLARE_METATYPE(QList<Account>)
Q_DECLARE_METATYPE(std::vector<payments::Share>)

class TestAppPayments : public QObject {
    Q_OBJECT

    ScratchSettings settings_;

private Q_SLOTS:
    // Runs before each test function and each data row. Tests such as refused(), which expects no
    // stored key at all, depend on starting with empty settings.
    void init() { settings_.clear(); }

    void menuEntries()
    {
        // A separator is an action without text, so the empty strings in the expected list are the
        // menu's dividing lines. The ampersands that mark keyboard shortcuts are removed, which
        // lets a shortcut letter move without breaking the test. The order of the entries counts.
        FullWindow w;
        QStringList entries;
        for (QAction *action : w.window.paymentsMenu()->actions())
            entries.append(action->text().remove(u'&'));
        QCOMPARE(entries,
                 (QStringList{u"Kontoauszug einlesen…"_s, u"Zahlungen…"_s, u"Zahlungsliste speichern…"_s,
                              u"Zahlungserinnerungen als PDF speichern…"_s, QString(), u"Barzahlung erfassen…"_s,
                              u"Kassenliste je Klasse als PDF speichern…"_s, QString(), u"Kontoauszug entfernen…"_s,
                              QString(), u"Zuwendungsbestätigungen als PDF speichern…"_s,
                              u"Zuwendungsbestätigung stornieren…"_s, u"Kopie speichern…"_s,
                              u"Verzeichnis der Zuwendungsbestätigungen speichern…"_s}));
        QCOMPARE(w.window.action(u"Barzahlung erfassen…"_s)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    }

    // Sponsor numbers stay stable only in an event, so every entry refuses without one and asks
    // for nothing.
    void entriesNeedAnEvent_data()
    {
        // One row for each of the eleven entries that menuEntries() lists. An entry added to the
        // menu needs a row here, or its refusal without an event goes untested.
        QTest::addColumn<QString>("entry");
        QTest::newRow("read") << u"Kontoauszug einlesen…"_s;
        QTest::newRow("dialog") << u"Zahlungen…"_s;
        QTest::newRow("payment list") << u"Zahlungsliste speichern…"_s;
        QTest::newRow("reminders") << u"Zahlungserinnerungen als PDF speichern…"_s;
        QTest::newRow("cash") << u"Barzahlung erfassen…"_s;
        QTest::newRow("cash lists") << u"Kassenliste je Klasse als PDF speichern…"_s;
        QTest::newRow("remove statement") << u"Kontoauszug entfernen…"_s;
        QTest::newRow("issue receipts") << u"Zuwendungsbestätigungen als PDF speichern…"_s;
        QTest::newRow("cancel receipt") << u"Zuwendungsbestätigung stornieren…"_s;
        QTest::newRow("receipt copy") << u"Kopie speichern…"_s;
        QTest::newRow("receipt register") << u"Verzeichnis der Zuwendungsbestätigungen speichern…"_s;
    }
    void entriesNeedAnEvent()
    {
        QFETCH(QString, entry);
        QTemporaryDir dir;
        FullWindow w;
        // The list is loaded on purpose. There are sponsors then, so the missing event is the only
        // reason left for a refusal.
        w.window.loadSponsorListFrom(writeFile(dir, u"sponsoren.csv"_s, kSponsors));
        w.trigger(entry, dir.filePath(u"x.csv"_s));
        QCOMPARE(w.errors.shown.size(), 1);
        QVERIFY2(w.errors.shown.front().startsWith(u"Zahlungen gibt es nur in einer Veranstaltung"_s),
                 qPrintable(w.errors.shown.front()));
        // The refusal must come before the user is asked for anything: neither a file name nor the
        // texts, and no payments dialog may be left behind. The name given to trigger() must stay
        // unused.
        QVERIFY(w.prompt.calls.isEmpty());
        QCOMPARE(w.texts.asked, 0);
        QVERIFY(!w.window.paymentsDialog());
    }

    // Both files in one change; the overlap counts once, and reading a file again brings nothing.
    void statementsStoredAndCounted()
    {
        Event e(false);
        const QString first = writeFile(e.dir, u"juni1.csv"_s, firstStatement(e.code));
        const QString second = writeFile(e.dir, u"juni2.csv"_s, secondStatement(e.code));
        // The entry lets the user choose several files at once, and many is the fake's answer to
        // that. Three bookings from the first file and four from the second, one of them shared,
        // give the 6 new bookings in the message below.
        e.w->prompt.many = QStringList{first, second};
        e.w->trigger(u"Kontoauszug einlesen…"_s);
        QCOMPARE(e.w->errors.shown, QStringList());
        QCOMPARE(e.w->prompt.calls.last().title, u"Kontoauszug einlesen"_s);
        QCOMPARE(e.w->window.statusBar()->currentMessage(),
                 u"2 Dateien (2 Kontoauszüge) eingelesen, 6 neue Buchungen"_s);

        // Reading the second file again finds its four bookings already known, so the message
        // counts 0. The file itself is still kept as a third statement: repeated bookings are left
        // out of the count, not out of the stored files.
        e.w->prompt.many = QStringList{second};
        e.w->trigger(u"Kontoauszug einlesen…"_s);
        QCOMPARE(e.w->window.statusBar()->currentMessage(), u"1 Datei (1 Kontoauszug) eingelesen, 0 neue Buchungen"_s);

        const event::EventContents stored = e.contents();
        QCOMPARE(stored.statements.size(), std::size_t(3));
        QCOMPARE(stored.statements[0].name, u"juni1.csv"_s);
        QCOMPARE(stored.statements[0].bytes, firstStatement(e.code));
        QCOMPARE(stored.statements[2].bytes, secondStatement(e.code));

        // The files are not needed any more: the event holds them.
        QVERIFY(QFile::remove(first) && QFile::remove(second));
        e.reopen();
        QCOMPARE(e.w->errors.shown, QStringList());
        QCOMPARE(e.w->errors.warnings, QStringList());
        app::PaymentsDialog *dialog = e.payments();
        QVERIFY(dialog);
        QCOMPARE(dialog->bookingTable()->model()->rowCount(), 6);
    }

    // A file that is no statement refuses the whole choice: nothing of the good file is stored.
    void badFileStoresNothing()
    {
        Event e(false);
        // The good file stands first in the list. If files were stored one after the other,
        // juni1.csv would already be in the event when notiz.txt fails, so both must be read
        // before anything is stored.
        e.w->window.readBankStatementsFrom({writeFile(e.dir, u"juni1.csv"_s, firstStatement(e.code)),
                                            writeFile(e.dir, u"notiz.txt"_s, "Einkaufsliste\nBrot\n")});
        QCOMPARE(e.w->errors.shown.size(), 1);
        QVERIFY2(e.w->errors.shown.front().contains(u"ist weder ein Kontoauszug (CAMT) noch eine Umsatzliste (CSV)"_s),
                 qPrintable(e.w->errors.shown.front()));
        QVERIFY(e.contents().statements.empty());
        QCOMPARE(e.w->window.statusBar()->currentMessage(), QString());
        QCOMPARE(e.payments()->bookingTable()->model()->rowCount(), 0);
    }

    // The five accounts after both statements. In total 12600 + 5000 + 1000 + 0 + 1500 = 20100
    // cents are due and 12600 + 2000 + 1200 = 15800 are paid. Open are 3000 + 1500 = 4500, not the
    // difference of 4300, because the bakery's 200 too many do not lower what others owe.
    void sponsorFiguresFilterAndTotals_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QList<Account>>("shown");
        QTest::addColumn<QString>("totals");
        const Account oma{1, 12600, 12600, u"bezahlt"_s};
        const Account autohaus{2, 5000, 2000, u"teilweise"_s};
        const Account baeckerei{3, 1000, 1200, u"überzahlt"_s};
        const Account verein{4, 0, 0, u"ohne Betrag"_s};
        const Account kiosk{5, 1500, 0, u"offen"_s};
        QTest::newRow("alle")
            << u"alle"_s << QList<Account>{oma, autohaus, baeckerei, verein, kiosk}
            << u"Summe: 5 Sponsoren, Betrag 201,00 €, bezahlt 158,00 €, offen 45,00 €; Überzahlt 2,00 €"_s;
        QTest::newRow("offen") << u"offen"_s << QList<Account>{kiosk}
                               << u"Summe: 1 Sponsor, Betrag 15,00 €, bezahlt 0,00 €, offen 15,00 €"_s;
        QTest::newRow("teilweise") << u"teilweise"_s << QList<Account>{autohaus}
                                   << u"Summe: 1 Sponsor, Betrag 50,00 €, bezahlt 20,00 €, offen 30,00 €"_s;
        QTest::newRow("bezahlt") << u"bezahlt"_s << QList<Account>{oma}
                                 << u"Summe: 1 Sponsor, Betrag 126,00 €, bezahlt 126,00 €, offen 0,00 €"_s;
        QTest::newRow("überzahlt")
            << u"überzahlt"_s << QList<Account>{baeckerei}
            << u"Summe: 1 Sponsor, Betrag 10,00 €, bezahlt 12,00 €, offen 0,00 €; Überzahlt 2,00 €"_s;
        QTest::newRow("ohne Betrag") << u"ohne Betrag"_s << QList<Account>{verein}
                                     << u"Summe: 1 Sponsor, Betrag 0,00 €, bezahlt 0,00 €, offen 0,00 €"_s;
    }
    void sponsorFiguresFilterAndTotals()
    {
        QFETCH(QString, status);
        QFETCH(QList<Account>, shown);
        QFETCH(QString, totals);
        Event e;
        app::PaymentsDialog *dialog = e.payments();
        QVERIFY(dialog);
        // findText() returns -1 for an unknown word, and setting that index would clear the choice
        // instead of failing, so it is checked first. The filter has six items: "alle" and the
        // five statuses, each of which one of the sponsors has.
        const int index = dialog->statusFilter()->findText(status);
        QVERIFY(index >= 0);
        dialog->statusFilter()->setCurrentIndex(index);
        QCOMPARE(accountsOf(dialog->shownSponsors()), shown);
        QCOMPARE(dialog->totalsLabel()->text(), totals);
        QCOMPARE(dialog->statusFilter()->count(), 6);
    }

    // Amounts group thousands as everywhere in German; what is owed is never netted against what
    // others paid too much.
    void totalsText_data()
    {
        // The figures are given to the function directly, in cents. In the second row everything
        // that came in is overpaid, so the open sum stays equal to the whole amount: 2.146,85 and
        // not 2.146,85 - 72,70. When nothing is overpaid, the last part of the line is left out.
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<qint64>("paid");
        QTest::addColumn<qint64>("open");
        QTest::addColumn<qint64>("overpaid");
        QTest::addColumn<QString>("text");
        QTest::newRow("thousands") << qint64(123456789) << qint64(100000) << qint64(123356789) << qint64(0)
                                   << u"Summe: 2 Sponsoren, Betrag 1.234.567,89 €, bezahlt 1.000,00 €, offen "
                                      "1.233.567,89 €"_s;
        QTest::newRow("overpaid apart") << qint64(214685) << qint64(7270) << qint64(214685) << qint64(7270)
                                        << u"Summe: 2 Sponsoren, Betrag 2.146,85 €, bezahlt 72,70 €, offen 2.146,85 €; "
                                           "Überzahlt 72,70 €"_s;
    }
    void totalsText()
    {
        QFETCH(qint64, amount);
        QFETCH(qint64, paid);
        QFETCH(qint64, open);
        QFETCH(qint64, overpaid);
        QFETCH(QString, text);
        QCOMPARE(app::PaymentsTotalsText(2, amount, paid, open, overpaid), text);
        // A negative amount keeps its sign in front and its thousands point: -100000 cents become
        // -1.000,00 €.
        QCOMPARE(app::EuroText(-100000), u"-1.000,00 €"_s);
    }

    // The search finds sponsors and bookings by name, umlauts written either way, together with
    // the status filter; the totals follow what is shown.
    void searchNames()
    {
        Event e;
        app::PaymentsDialog *dialog = e.payments();
        // The model is fetched once and asked again after each change, so the filters have to work
        // on this same model rather than put a new one in its place.
        const QAbstractItemModel *bookings = dialog->bookingTable()->model();
        dialog->searchField()->setText(u"Baeckerei"_s);
        QCOMPARE(accountsOf(dialog->shownSponsors()), (QList<Account>{{3, 1000, 1200, u"überzahlt"_s}}));
        QCOMPARE(bookings->rowCount(), 1);
        QCOMPARE(bookings->index(0, app::PaymentsDialog::Name).data().toString(), u"Bäckerei Sonne"_s);
        QCOMPARE(dialog->totalsLabel()->text(),
                 u"Summe: 1 Sponsor, Betrag 10,00 €, bezahlt 12,00 €, offen 0,00 €; Überzahlt 2,00 €"_s);
        // The bookings are searched by payer and not by assigned sponsor. Sponsor 1 is the only
        // sponsor with "berg" in the name, but two payers have it, and the booking of Familie
        // Berg-Klein is shown although it belongs to nobody yet.
        dialog->searchField()->setText(u"berg"_s);
        QCOMPARE(dialog->shownSponsors().size(), std::size_t(1));
        QCOMPARE(dialog->shownSponsors().front().number, 1);
        QCOMPARE(bookings->rowCount(), 2); // Oma Berg and Familie Berg-Klein
        // Both filters must hold at once: Oma Berg matches the search but has paid, so no sponsor
        // is left. Clearing the search keeps the status filter, which leaves only the Kiosk, while
        // all six bookings return because the status applies to sponsors alone.
        dialog->statusFilter()->setCurrentIndex(dialog->statusFilter()->findText(u"offen"_s));
        QVERIFY(dialog->shownSponsors().empty());
        dialog->searchField()->clear();
        QCOMPARE(dialog->shownSponsors().size(), std::size_t(1)); // Kiosk Eck, open
        QCOMPARE(bookings->rowCount(), 6);
    }

    // OK on a booking assigned by its reference, without a change, leaves it to the reference.
    void okWithoutChangeChangesNothing()
    {
        Event e;
        app::PaymentsDialog *dialog = e.payments();
        QTableView *table = dialog->bookingTable();
        bool accepted = false;
        // The double-click opens a modal dialog and returns only when it is closed. The timer is
        // set before that, so it fires inside the dialog's own event loop and can press OK there.
        // If no such dialog appears, accepted stays false and the test fails.
        QTimer::singleShot(0, this, [&accepted] {
            if (auto *assignment = qobject_cast<app::AssignmentDialog *>(QApplication::activeModalWidget())) {
                assignment->accept();
                accepted = assignment->outcome() == app::AssignmentDialog::Outcome::Unchanged;
            }
        });
        Q_EMIT table->doubleClicked(table->model()->index(0, app::PaymentsDialog::Name));
        QVERIFY(accepted);
        QCOMPARE(e.w->errors.shown, QStringList());
        // Storing the unchanged shares would turn an assignment by reference into one by hand. An
        // empty list in the file and "Referenz" in the table show that the booking still follows
        // its text.
        QVERIFY(e.contents().assignments.empty());
        QCOMPARE(table->model()->index(0, app::PaymentsDialog::Assignment).data().toString(), u"Referenz"_s);

        // A change is one.
        const payments::Ledger ledger = e.w->window.currentLedger();
        // Giving the whole 126,00 to sponsor 5 instead of sponsor 1 is a real change, so the
        // outcome differs. The dialog only reports what was decided. Its ledger is a local
        // declared before it, and so outlives it.
        app::AssignmentDialog changed(ledger, 0);
        changed.setShare(0, 5, u"126,00"_s);
        changed.accept();
        QCOMPARE(changed.outcome(), app::AssignmentDialog::Outcome::Assign);
    }

    // "Zahlungsliste speichern…" writes the batch tool's tables of the same ledger, as CSV files
    // in a folder or as a workbook.
    void paymentListSaved()
    {
        Event e;
        QTemporaryDir out;
        QVERIFY(out.isValid());
        // The fake answers the question with the second item, so out.path() is taken as the folder
        // for both CSV files. Their contents are compared with what EncodePaymentsCsv() makes of
        // the window's current ledger, which keeps window and batch tool on the same tables.
        e.w->questions.choice = 1;
        e.w->trigger(u"Zahlungsliste speichern…"_s, out.path());
        QCOMPARE(e.w->errors.shown, QStringList());
        QCOMPARE(
            e.w->questions.offeredItems,
            (QStringList{u"Arbeitsmappe (.xlsx)"_s, u"CSV-Dateien zahlungen.csv und buchungen.csv in einen Ordner"_s}));
        const payments::Ledger ledger = e.w->window.currentLedger();
        for (const sponsoring::NamedBytes &file : payments::EncodePaymentsCsv(ledger))
            QCOMPARE(readFile(QDir(out.path()).filePath(file.fileName)), file.bytes);
        QVERIFY(readFile(QDir(out.path()).filePath(u"zahlungen.csv"_s)).contains("Bäckerei Sonne"));

        // From the dialog's button, as a workbook.
        e.w->questions.choice = 0;
        const QString workbook = out.filePath(u"zahlungen.xlsx"_s);
        app::PaymentsDialog *dialog = e.payments();
        // The button is pressed directly, without trigger(), so the name for the workbook has to
        // be prepared in the prompt beforehand. An .xlsx file is a ZIP archive, and those begin
        // with "PK", which is enough to tell it from CSV text.
        e.w->prompt.respond = choose(workbook);
        dialog->saveButton()->click();
        QCoreApplication::processEvents();
        QCOMPARE(e.w->errors.shown, QStringList());
        QVERIFY(readFile(workbook).startsWith("PK"));
    }

    // Amounts sort as numbers ("126,00 €" after "15,00 €"), and the reference is shown printed.
    void sponsorsSortByAmount()
    {
        Event e;
        app::PaymentsDialog *dialog = e.payments();
        QTableView *table = dialog->sponsorTable();
        // Read before any sorting, while sponsor 1 still stands in the first row.
        QCOMPARE(table->model()->index(0, app::PaymentsDialog::Reference).data().toString(), reference(e.code, 1));
        // In ascending order the amounts are 0,00, 10,00, 15,00, 50,00 and 126,00, which gives
        // sponsors 4, 3, 5, 2, 1. Compared as text, "126,00 €" would come before "15,00 €".
        // shownSponsors() has to follow the table's order for this to be seen.
        table->sortByColumn(app::PaymentsDialog::Amount, Qt::AscendingOrder);
        QList<int> numbers;
        for (const payments::SponsorAccount &account : dialog->shownSponsors())
            numbers.append(account.number);
        QCOMPARE(numbers, (QList<int>{4, 3, 5, 2, 1}));
        // Sponsor 2 owes the most, 30,00. Sponsor 3 has paid 2,00 too much and stands last, behind
        // sponsors 1 and 4, who owe nothing.
        table->sortByColumn(app::PaymentsDialog::Open, Qt::DescendingOrder);
        QCOMPARE(dialog->shownSponsors().front().number, 2);
        QCOMPARE(dialog->shownSponsors().back().number, 3);
    }

    void bookingsWithAssignment()
    {
        // Three kinds of assignment: row 0 names one sponsor by reference, row 3 carries the
        // references of sponsors 1 and 2 and is left undecided instead of being given to either,
        // and row 5 has nothing to go by, so its sponsor cell is empty.
        Event e;
        const QAbstractItemModel *model = e.payments()->bookingTable()->model();
        QCOMPARE(model->rowCount(), 6);
        const auto cell = [model](int row, int column) { return model->index(row, column).data().toString(); };
        QCOMPARE(cell(0, app::PaymentsDialog::Date), u"01.06.2026"_s);
        QCOMPARE(cell(0, app::PaymentsDialog::BookingAmount), u"126,00 €"_s);
        QCOMPARE(cell(0, app::PaymentsDialog::Iban), u"DE02120300000000202051"_s);
        QCOMPARE(cell(0, app::PaymentsDialog::Sponsors), u"1 Oma Berg"_s);
        QCOMPARE(cell(0, app::PaymentsDialog::Assignment), u"Referenz"_s);
        QCOMPARE(cell(3, app::PaymentsDialog::Sponsors), u"1 oder 2"_s);
        QCOMPARE(cell(3, app::PaymentsDialog::Assignment), u"mehrdeutig"_s);
        QCOMPARE(cell(5, app::PaymentsDialog::Name), u"Hans Meier"_s);
        QCOMPARE(cell(5, app::PaymentsDialog::Sponsors), QString());
        QCOMPARE(cell(5, app::PaymentsDialog::Assignment), u"nicht zugeordnet"_s);
    }

    // Split by hand: stored at once, the dialog follows, and it is there after reopening; undone,
    // the booking is unassigned again, also in the file.
    void splitStoredAndUndone()
    {
        Event e;
        app::PaymentsDialog *dialog = e.payments();
        // Shares are pairs of sponsor number and cents and must add up to the booking, here 1500 +
        // 1500 = 3000. The dialog was opened before this call, so the checks below also show that
        // it updates itself.
        e.w->window.assignBooking(kUnknownPayer, {{5, 1500}, {2, 1500}});
        QCOMPARE(e.w->errors.shown, QStringList());
        const std::vector<event::StoredAssignment> stored = e.contents().assignments;
        QCOMPARE(stored.size(), std::size_t(1));
        QCOMPARE(stored[0].shares, (std::vector<event::StoredShare>{{5, 1500}, {2, 1500}}));
        QCOMPARE(dialog->bookingTable()->model()->index(5, app::PaymentsDialog::Assignment).data().toString(),
                 u"von Hand"_s);
        QCOMPARE(dialog->bookingTable()->model()->index(5, app::PaymentsDialog::Sponsors).data().toString(),
                 u"5 Kiosk Eck (15,00 €); 2 Autohaus Klein (15,00 €)"_s);
        QCOMPARE(accountsOf(dialog->shownSponsors()).at(4), (Account{5, 1500, 1500, u"bezahlt"_s}));

        e.reopen();
        dialog = e.payments();
        // Sponsor 2 had 20,00 by reference and now gets 15,00 more by hand, 35,00 of 50,00, so the
        // status stays "teilweise". Assignments by hand add to the payments found by reference and
        // do not replace them.
        QCOMPARE(accountsOf(dialog->shownSponsors()).at(1), (Account{2, 5000, 3500, u"teilweise"_s}));
        QCOMPARE(accountsOf(dialog->shownSponsors()).at(4), (Account{5, 1500, 1500, u"bezahlt"_s}));

        e.w->window.unassignBooking(kUnknownPayer);
        QVERIFY(e.contents().assignments.empty());
        QCOMPARE(dialog->bookingTable()->model()->index(5, app::PaymentsDialog::Assignment).data().toString(),
                 u"nicht zugeordnet"_s);
        QCOMPARE(accountsOf(dialog->shownSponsors()).at(4), (Account{5, 1500, 0, u"offen"_s}));
    }

    // An assignment stored for another download's copy of a transfer (the bank's CSV beside
    // the MT940 variant read first) holds for the transfer, and undoing it removes it from the
    // file, so that it does not come back.
    void assignmentOfACopyUndone()
    {
        Event e(false);
        // The same transfer as the last line of secondStatement(), but with field marks in the
        // purpose and the payer in capitals. It must be recognised as one booking all the same: 1
        // + 4 lines give the 4 rows expected below.
        const QByteArray variant = kCsvHeader + "06.06.2026;30,00;EREF+E1 SVWZ+Sponsorenlauf;HANS MEIER;\r\n";
        const QByteArray bank = secondStatement(e.code);
        e.w->window.readBankStatementsFrom(
            {writeFile(e.dir, u"mt940.csv"_s, variant), writeFile(e.dir, u"juni2.csv"_s, bank)});
        const payments::Booking copy = payments::ReadStatementFile(bank, u"juni2.csv"_s).front().bookings.back();
        QCOMPARE(copy.name, u"Hans Meier"_s);
        // Stored directly in the event under the key of the bank's copy, without the window's
        // assignBooking(). The ledger shows the other copy, which was read first, so this
        // assignment holds only if the two are known to be the same transfer. Reopening makes the
        // window build its ledger from the file.
        e.w->window.events().setAssignment(payments::BookingKey(copy), 0, {{5, 3000}});
        e.reopen();
        app::PaymentsDialog *dialog = e.payments();
        QCOMPARE(dialog->bookingTable()->model()->rowCount(), 4);
        // The transfer stands last, by its date, as the copy read first gives it.
        QCOMPARE(dialog->bookingTable()->model()->index(3, app::PaymentsDialog::Name).data().toString(),
                 u"HANS MEIER"_s);
        QCOMPARE(dialog->bookingTable()->model()->index(3, app::PaymentsDialog::Assignment).data().toString(),
                 u"von Hand"_s);
        QCOMPARE(accountsOf(dialog->shownSponsors()).at(4), (Account{5, 1500, 3000, u"überzahlt"_s}));
        // Row 3 shows the copy read first, but the stored assignment belongs to the other one.
        // Removing only an entry under the shown booking's key would leave it in the file, and it
        // would be back after the next opening.
        e.w->window.unassignBooking(3);
        QVERIFY(e.contents().assignments.empty());
        QCOMPARE(accountsOf(dialog->shownSponsors()).at(4), (Account{5, 1500, 0, u"offen"_s}));
    }

    // "Veranstaltung speichern unter…" takes the statements, the assignments, the marks and the
    // cash along, and the window goes on with the new file.
    void saveAsKeepsPayments()
    {
        Event e;
        // An assignment, a mark and a cash payment, so that the copy has something of each kind to
        // take along. The mark is stored among the assignments, which is why two are expected
        // there and one cash payment apart from them.
        e.w->window.assignBooking(kUnknownPayer, {{4, 3000}});
        e.w->window.markNoSponsorPayment(kKioskBooking);
        e.w->window.addCashPayment({0, 2, 3000, QDate(2026, 6, 10), u"Klasse 4a"_s, {}});
        const QString copy = e.dir.filePath(u"kopie.sponsorenlauf"_s);
        e.w->trigger(u"Veranstaltung speichern unter…"_s, copy);
        QCOMPARE(e.w->window.events().eventPath(), copy);
        const event::EventContents stored = event::EventFile(copy, event::EventFile::Access::ReadOnly).read();
        QCOMPARE(stored.statements.size(), std::size_t(2));
        QCOMPARE(stored.statements[1].bytes, secondStatement(e.code));
        QCOMPARE(stored.assignments, e.contents().assignments);
        QCOMPARE(stored.assignments.size(), std::size_t(2));
        QCOMPARE(stored.cashPayments.size(), std::size_t(1));
        QCOMPARE(stored.cashPayments[0].receivedBy, u"Klasse 4a"_s);

        // Later changes go to the new file only.
        e.w->window.unassignBooking(kUnknownPayer);
        // The window now writes to the copy, where only the Kiosk's mark is left. e.contents()
        // still reads the path of the first file, and its two assignments must be untouched.
        QCOMPARE(event::EventFile(copy, event::EventFile::Access::ReadOnly).read().assignments.size(), std::size_t(1));
        QCOMPARE(e.contents().assignments.size(), std::size_t(2));
    }

    // Shares that do not fit are refused with the reason, and nothing is stored.
    void wrongSharesRefused_data()
    {
        // Each row breaks one rule only. The second adds up to the booking's 30,00 but names
        // sponsor 5 twice, and the third adds up as well but names a number the list does not
        // have. A check of the sum alone would let both through.
        QTest::addColumn<std::vector<payments::Share>>("shares");
        QTest::addColumn<QString>("message");
        QTest::newRow("short") << std::vector<payments::Share>{{5, 1000}}
                               << u"Die Anteile ergeben 10,00, die Buchung beträgt aber 30,00."_s;
        QTest::newRow("twice") << std::vector<payments::Share>{{5, 1500}, {5, 1500}}
                               << u"Der Sponsor 5 ist mehrfach angegeben."_s;
        QTest::newRow("unknown sponsor") << std::vector<payments::Share>{{9, 3000}}
                                         << u"Einen Sponsor mit der Nummer 9 gibt es nicht."_s;
    }
    void wrongSharesRefused()
    {
        QFETCH(std::vector<payments::Share>, shares);
        QFETCH(QString, message);
        Event e;
        e.w->window.assignBooking(kUnknownPayer, shares);
        QCOMPARE(e.w->errors.shown.size(), 1);
        QVERIFY2(e.w->errors.shown.front().contains(message), qPrintable(e.w->errors.shown.front()));
        QVERIFY(e.contents().assignments.empty());
    }

    // A double-click on a booking opens the assignment with the suggestion chosen; OK stores it.
    void doubleClickAssignsSuggestion()
    {
        Event e;
        app::PaymentsDialog *dialog = e.payments();
        QTableView *table = dialog->bookingTable();
        const QModelIndex kiosk = table->model()->index(int(kKioskBooking), app::PaymentsDialog::Name);
        QCOMPARE(kiosk.data().toString(), u"Kiosk Eck"_s);
        QList<int> offered;
        // As in okWithoutChangeChangesNothing(), the timer acts inside the modal dialog. If a
        // different window is active, it returns and offered stays empty, so the comparison below
        // reports the failure instead of a null pointer being used.
        QTimer::singleShot(0, this, [&offered] {
            auto *assignment = qobject_cast<app::AssignmentDialog *>(QApplication::activeModalWidget());
            if (!assignment)
                return;
            offered = QList<int>(assignment->suggestions().begin(), assignment->suggestions().end());
            assignment->accept();
        });
        Q_EMIT table->doubleClicked(kiosk);
        // The Kiosk's booking carries no reference, so sponsor 5 is only suggested and not
        // assigned by itself. Accepting the dialog unchanged turns the suggestion into a stored
        // assignment over the full 15,00, unlike accepting a booking that its reference has
        // already settled.
        QCOMPARE(offered, QList<int>{5});
        QCOMPARE(e.w->errors.shown, QStringList());
        const std::vector<event::StoredAssignment> stored = e.contents().assignments;
        QCOMPARE(stored.size(), std::size_t(1));
        QCOMPARE(stored[0].shares, (std::vector<event::StoredShare>{{5, 1500}}));
    }

    // The dialog keeps a split that does not add up open and says why; a reference is no manual
    // assignment to undo.
    void assignmentDialogChecksShares()
    {
        Event e;
        const payments::Ledger ledger = e.w->window.currentLedger();
        app::AssignmentDialog dialog(ledger, kUnknownPayer);
        // There is nothing to undo for a booking nobody has assigned. The first row starts at
        // sponsor 0, which means that no sponsor is chosen, since this payer matches nobody in the
        // list.
        QVERIFY(!dialog.unassignButton()->isEnabled());
        QCOMPARE(dialog.sponsorChoice(0)->currentData().toInt(), 0);
        // setShare() counts rows from 0, while the messages count from 1: the wrong text in row 1
        // is reported as "Zeile 2". A whole number such as "10" is taken as 10,00, so the first
        // attempt fails on the sum, 25,00 of 30,00, and not on how it was typed.
        dialog.setShare(0, 5, u"15,00"_s);
        dialog.setShare(1, 2, u"10"_s);
        dialog.accept();
        // Rejected is also the result a dialog has before it is closed, so this shows that
        // accept() did not go through. The same dialog is then corrected and accepted, which a
        // refusal must leave possible.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.problemLabel()->text(), u"Die Anteile ergeben 25,00, die Buchung beträgt aber 30,00."_s);
        dialog.setShare(1, 2, u"15 Euro"_s);
        dialog.accept();
        QCOMPARE(dialog.problemLabel()->text(), u"\"15 Euro\" in Zeile 2 ist kein Betrag. Bitte wie 12,50 eingeben."_s);
        dialog.setShare(1, 2, u"15,00"_s);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.shares(), (std::vector<payments::Share>{{5, 1500}, {2, 1500}}));
    }

    // A booking assigned by hand opens with its shares and can be given back to its reference.
    void assignmentDialogUndoesManual()
    {
        Event e;
        e.w->window.assignBooking(kUnknownPayer, {{5, 1000}, {2, 2000}});
        const payments::Ledger ledger = e.w->window.currentLedger();
        app::AssignmentDialog dialog(ledger, kUnknownPayer);
        // The dialog has as many rows as there are shares, in the order they were given. Column 1
        // of the table holds the amount, written as the user would type it.
        QCOMPARE(dialog.shareTable()->rowCount(), 2);
        QCOMPARE(dialog.sponsorChoice(1)->currentData().toInt(), 2);
        QCOMPARE(dialog.shareTable()->item(1, 1)->text(), u"20,00"_s);
        QVERIFY(dialog.unassignButton()->isEnabled());
        // Undoing also closes the dialog as accepted. The result alone therefore does not say what
        // to do; the caller has to look at outcome() to tell undoing from assigning.
        dialog.unassignButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.outcome(), app::AssignmentDialog::Outcome::Unassign);
    }

    // A cash entry is stored at once, counts for its sponsor, shows as "bar" and stays after
    // reopening; a double-click on it offers to take it out again.
    void cashEnteredAndRemoved()
    {
        Event e;
        app::PaymentsDialog *dialog = e.payments();
        // The first field is the id. It is given as 0 and returned greater than 0 once the entry
        // is stored. The second is the sponsor and the third the amount in cents.
        const payments::CashPayment kept =
            e.w->window.addCashPayment({0, 2, 3000, QDate(2026, 6, 10), u"Klasse 4a"_s, {}});
        QCOMPARE(e.w->errors.shown, QStringList());
        QVERIFY(kept.id > 0);
        QCOMPARE(e.contents().cashPayments.size(), std::size_t(1));
        const QAbstractItemModel *model = dialog->bookingTable()->model();
        // The cash entry joins the six bookings in the same table. Its date, 10.06., is later than
        // theirs, so it is row 6. With the 20,00 from the bank and 30,00 in cash, sponsor 2 has
        // paid the full 50,00.
        QCOMPARE(model->rowCount(), 7);
        const auto cell = [model](int column) { return model->index(6, column).data().toString(); };
        QCOMPARE(cell(app::PaymentsDialog::Date), u"10.06.2026"_s);
        QCOMPARE(cell(app::PaymentsDialog::Name), u"Autohaus Klein"_s);
        QCOMPARE(cell(app::PaymentsDialog::Text), u"Barzahlung, angenommen von Klasse 4a"_s);
        QCOMPARE(cell(app::PaymentsDialog::Sponsors), u"2 Autohaus Klein"_s);
        QCOMPARE(cell(app::PaymentsDialog::Assignment), u"bar"_s);
        QCOMPARE(accountsOf(dialog->shownSponsors()).at(1), (Account{2, 5000, 5000, u"bezahlt"_s}));

        // A number the list does not hold is refused, and nothing is stored.
        QVERIFY_THROWS_EXCEPTION(platform::AppError,
                                 e.w->window.addCashPayment({0, 9, 500, QDate(2026, 6, 10), QString(), {}}));
        QCOMPARE(e.contents().cashPayments.size(), std::size_t(1));
        e.reopen();
        dialog = e.payments();
        QCOMPARE(accountsOf(dialog->shownSponsors()).at(1), (Account{2, 5000, 5000, u"bezahlt"_s}));

        // The first double-click is answered with no and must leave the entry in the file; the
        // second, with yes, removes it. Afterwards sponsor 2 is back at the 20,00 that came by
        // bank.
        e.w->questions.answer = false;
        Q_EMIT dialog->bookingTable()->doubleClicked(dialog->bookingTable()->model()->index(6, 0));
        QCOMPARE(e.w->questions.asked.last(),
                 u"Die Barzahlung vom 10.06.2026 über 30,00 € (Sponsor 2 Autohaus Klein) entfernen?"_s);
        QCOMPARE(e.contents().cashPayments.size(), std::size_t(1));
        e.w->questions.answer = true;
        Q_EMIT dialog->bookingTable()->doubleClicked(dialog->bookingTable()->model()->index(6, 0));
        QCOMPARE(e.w->errors.shown, QStringList());
        QVERIFY(e.contents().cashPayments.empty());
        QCOMPARE(dialog->bookingTable()->model()->rowCount(), 6);
        QCOMPARE(accountsOf(dialog->shownSponsors()).at(1), (Account{2, 5000, 2000, u"teilweise"_s}));
    }

    // The dialog: find the sponsor, the open amount offered, "Erfassen" stores, Strg+Z takes the
    // last entry back, again and again; a wrong amount is said in the dialog and stores nothing.
    void cashDialog()
    {
        Event e;
        app::CashPaymentDialog dialog(e.w->window.cashDialogSeams(), e.w->errors);
        // Without a chosen sponsor nothing can be stored: enter() returns false and the reason
        // stands in the dialog itself, where the next entry is typed.
        QVERIFY(!dialog.enter());
        QCOMPARE(dialog.messageLabel()->text(), u"Bitte zuerst den Sponsor suchen und auswählen."_s);
        QTest::keyClicks(dialog.searchField(), u"klein"_s);
        QCOMPARE(dialog.matchList()->count(), 1);
        QVERIFY(dialog.matchList()->item(0)->text().startsWith(u"2 Autohaus Klein"_s));
        // The amount offered is what sponsor 2 still owes: 50,00 less the 20,00 already paid by
        // bank. The day is set to a fixed date below, because the entry's text is compared later
        // and would otherwise change from day to day.
        QCOMPARE(dialog.amountField()->text(), u"30,00"_s);
        QCOMPARE(dialog.dateField()->date(), QDate::currentDate());
        dialog.dateField()->setDate(QDate(2026, 6, 10));
        dialog.receivedByField()->setText(u"Klasse 4a"_s);
        QVERIFY(dialog.enter());
        // After an entry only the search is emptied. The name of the receiver stays, and so does
        // the date, as the second entry shows: it reads 10.06.2026 without being set again. This
        // suits a pile of envelopes from one class.
        QCOMPARE(dialog.searchField()->text(), QString());
        QCOMPARE(dialog.receivedByField()->text(), u"Klasse 4a"_s);

        // A bare number searches by sponsor number. A wrong amount keeps the sponsor chosen, so
        // correcting the text and calling enter() again is enough.
        QTest::keyClicks(dialog.searchField(), u"5"_s);
        QVERIFY(dialog.matchList()->item(0)->text().startsWith(u"5 Kiosk Eck"_s));
        dialog.amountField()->setText(u"15 Euro"_s);
        QVERIFY(!dialog.enter());
        QVERIFY(dialog.messageLabel()->text().startsWith(u"\"15 Euro\" ist kein gültiger Betrag"_s));
        dialog.amountField()->setText(u"15"_s);
        QVERIFY(dialog.enter());
        // The newest entry stands first in the list, while the event file keeps them in the order
        // they were made, sponsor 2 before sponsor 5.
        QCOMPARE(dialog.entryList()->count(), 2);
        QVERIFY(dialog.entryList()->item(0)->text().startsWith(u"10.06.2026 – 5 Kiosk Eck – 15,00 €"_s));

        std::vector<event::StoredCashPayment> stored = e.contents().cashPayments;
        QCOMPARE(stored.size(), std::size_t(2));
        QCOMPARE(stored[0].sponsor, 2);
        QCOMPARE(stored[0].cents, qint64(3000));
        QCOMPARE(stored[0].receivedBy, u"Klasse 4a"_s);
        QCOMPARE(stored[1].sponsor, 5);

        // The key is sent to the search field, which has an undo of its own for typed text. The
        // dialog must take it for the last payment all the same. Sponsor 5 goes first, then
        // sponsor 2, and with nothing left undoLast() returns false and its button is disabled.
        QTest::keyClick(dialog.searchField(), Qt::Key_Z, Qt::ControlModifier);
        stored = e.contents().cashPayments;
        QCOMPARE(stored.size(), std::size_t(1));
        QCOMPARE(stored[0].sponsor, 2);
        QVERIFY(dialog.undoLast());
        QVERIFY(e.contents().cashPayments.empty());
        QVERIFY(!dialog.undoLast());
        QVERIFY(!dialog.undoButton()->isEnabled());
        QCOMPARE(e.w->errors.shown, QStringList());
    }

    void findCashSponsors_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("found");
        // The exact number stands before numbers that merely start with it: "1" gives 1 and then
        // 12.
        QTest::newRow("number first, then numbers starting with it") << u"1"_s << QList<int>{1, 12};
        // "RÖSSLER" must find "Rößler", so ß has to count as SS. The next row goes further, with
        // oe for ö as well.
        QTest::newRow("name, case ignored") << u"RÖSSLER"_s << QList<int>{12};
        QTest::newRow("umlaut spelt out") << u"roessler"_s << QList<int>{12};
        QTest::newRow("start of a word") << u"Rö"_s << QList<int>{12};
        QTest::newRow("runner's name") << u"anna"_s << QList<int>{1, 2};
        // The words may be found in different places: "oma" in the sponsor's name and "anna" in
        // the runner's. Sponsor 2 has an Anna too but no "oma", and drops out.
        QTest::newRow("every word must be found") << u"oma anna"_s << QList<int>{1};
        QTest::newRow("nothing") << u"Meier"_s << QList<int>{};
        // A search of blanks finds nobody instead of everybody, so an empty field offers no
        // sponsor by mistake.
        QTest::newRow("empty") << u"  "_s << QList<int>{};
    }
    void findCashSponsors()
    {
        QFETCH(QString, query);
        QFETCH(QList<int>, found);
        const std::vector<app::CashSponsor> sponsors{{1, u"Oma Berg"_s, u"Anna Berg (4a)"_s, 1000},
                                                     {2, u"Bäckerei"_s, u"Anna Klein"_s, 500},
                                                     {12, u"Opa Bernd Rößler"_s, u"Tom Rößler (2b)"_s, 0}};
        QList<int> got;
        // The function returns positions in the given vector, not sponsor numbers. They are
        // translated here, because position 2 is sponsor 12.
        for (const std::size_t i : app::FindCashSponsors(sponsors, query))
            got.append(sponsors[i].number);
        QCOMPARE(got, found);
    }

    // "Keine Sponsorzahlung": stored at once, the sponsor its text names is open again; the
    // assignment dialog undoes it.
    void noSponsorPayment()
    {
        Event e;
        app::PaymentsDialog *dialog = e.payments();
        {
            // The inner block ends the dialog and its ledger before the window changes the
            // payments. The button only sets the outcome; nothing is stored until
            // markNoSponsorPayment() is called below.
            const payments::Ledger ledger = e.w->window.currentLedger();
            app::AssignmentDialog assignment(ledger, 0);
            QVERIFY(assignment.noSponsorButton()->isEnabled());
            assignment.noSponsorButton()->click();
            QCOMPARE(assignment.result(), int(QDialog::Accepted));
            QCOMPARE(assignment.outcome(), app::AssignmentDialog::Outcome::NoSponsorPayment);
        }
        e.w->window.markNoSponsorPayment(0);
        QCOMPARE(e.w->errors.shown, QStringList());
        QCOMPARE(dialog->bookingTable()->model()->index(0, app::PaymentsDialog::Assignment).data().toString(),
                 u"keine Sponsorzahlung"_s);
        // The booking's text still names sponsor 1, but the mark outweighs the reference: 126,00
        // are due again and nothing is paid. The mark is kept as an assignment with a flag, so it
        // survives reopening.
        QCOMPARE(accountsOf(dialog->shownSponsors()).at(0), (Account{1, 12600, 0, u"offen"_s}));
        const std::vector<event::StoredAssignment> stored = e.contents().assignments;
        QCOMPARE(stored.size(), std::size_t(1));
        QVERIFY(stored[0].noSponsorPayment);

        e.reopen();
        dialog = e.payments();
        QCOMPARE(accountsOf(dialog->shownSponsors()).at(0), (Account{1, 12600, 0, u"offen"_s}));
        {
            const payments::Ledger ledger = e.w->window.currentLedger();
            app::AssignmentDialog assignment(ledger, 0);
            // A booking that is already marked cannot be marked again, but the mark can be undone
            // like an assignment by hand. After that the reference in the text applies once more
            // and sponsor 1 is paid in full.
            QVERIFY(!assignment.noSponsorButton()->isEnabled());
            QVERIFY(assignment.unassignButton()->isEnabled());
        }
        e.w->window.unassignBooking(0);
        QVERIFY(e.contents().assignments.empty());
        QCOMPARE(accountsOf(dialog->shownSponsors()).at(0), (Account{1, 12600, 12600, u"bezahlt"_s}));
    }

    // "Kontoauszug entfernen…": after the question, the statement, the bookings only it held and
    // their assignments go; "Nein" leaves everything.
    void statementRemoved()
    {
        Event e;
        e.w->window.assignBooking(kUnknownPayer, {{5, 1500}, {2, 1500}});
        app::PaymentsDialog *dialog = e.payments();
        // Item 1 is the second statement read. Of its four bookings one also stands in juni1.csv,
        // so the question speaks of 3 that would be lost. The first run answers no and must leave
        // both statements in the event.
        e.w->questions.choice = 1;
        e.w->questions.answer = false;
        e.w->trigger(u"Kontoauszug entfernen…"_s);
        QCOMPARE(e.w->questions.offeredItems.size(), 2);
        QVERIFY(e.w->questions.offeredItems[1].startsWith(u"juni2.csv (eingelesen am "_s));
        QCOMPARE(e.w->questions.asked.last(),
                 u"Den Kontoauszug \"juni2.csv\" aus der Veranstaltung entfernen? 3 Buchungen, die nur er "
                 "enthält, und ihre Zuordnungen gehen dabei verloren."_s);
        QCOMPARE(e.contents().statements.size(), std::size_t(2));

        e.w->questions.answer = true;
        e.w->trigger(u"Kontoauszug entfernen…"_s);
        QCOMPARE(e.w->errors.shown, QStringList());
        const event::EventContents stored = e.contents();
        QCOMPARE(stored.statements.size(), std::size_t(1));
        QCOMPARE(stored.statements[0].name, u"juni1.csv"_s);
        // The only assignment belonged to the booking of 06.06., which juni2.csv alone contained.
        // Left behind, it would point to a booking that no longer exists.
        QVERIFY(stored.assignments.empty());
        QCOMPARE(dialog->bookingTable()->model()->rowCount(), 3);
        QCOMPARE(e.w->window.statusBar()->currentMessage(),
                 u"Kontoauszug \"juni2.csv\" entfernt, 3 Buchungen weniger"_s);
        // The overlapping booking stays, read from the first statement.
        QCOMPARE(accountsOf(dialog->shownSponsors()).at(2), (Account{3, 1000, 1200, u"überzahlt"_s}));
        e.reopen();
        QCOMPARE(e.payments()->bookingTable()->model()->rowCount(), 3);

        // The first of these two calls removes juni1.csv, the last statement. The second finds
        // none and says so. Exactly one message in the list shows that removing the last statement
        // is no error in itself.
        e.w->questions.choice = 0;
        e.w->trigger(u"Kontoauszug entfernen…"_s);
        e.w->trigger(u"Kontoauszug entfernen…"_s);
        QCOMPARE(e.w->errors.shown, QStringList{u"Die Veranstaltung enthält keinen Kontoauszug."_s});
    }

    // The cash lists of the window: what is still open, per class.
    void cashListsSaved()
    {
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
            QSKIP("pdftotext (poppler-utils) reads the lists back");
        Event e;
        const QString target = e.dir.filePath(u"kasse.pdf"_s);
        e.w->trigger(u"Kassenliste je Klasse als PDF speichern…"_s, target);
        QCOMPARE(e.w->errors.shown, QStringList());
        const QString text = pdftotext(target);
        // This event has no list of participants and so no classes, and the open amounts are put
        // on a list headed "ohne Klasse". Sponsors 2 and 5 still owe 30,00 and 15,00 and must
        // appear on it.
        QVERIFY2(text.contains(u"Kassenliste ohne Klasse"_s), qPrintable(text));
        QVERIFY(text.contains(u"Autohaus Klein"_s));
        QVERIFY(text.contains(u"Kiosk Eck"_s));
        QVERIFY(!text.contains(u"Bäckerei Sonne"_s)); // paid more than it owes
    }

    void texts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("iban");
        QTest::addColumn<QString>("bic");
        QTest::addColumn<QString>("problem"); // empty: accepted
        QTest::addColumn<QString>("storedIban");
        QTest::newRow("blanks, lower case") << u"Förderverein"_s << u"de89 3704 0044 0532 0130 00"_s << u"cobadeffxxx"_s
                                            << QString() << u"DE89370400440532013000"_s;
        // Leaving out the account is allowed: with all three fields empty the dialog accepts and
        // no payee is set. As soon as there is an IBAN, though, the name is required, as the last
        // row shows.
        QTest::newRow("no account") << QString() << QString() << QString() << QString() << QString();
        QTest::newRow("check digits") << u"Förderverein"_s << u"DE88 3704 0044 0532 0130 00"_s << QString()
                                      << u"Die Prüfziffern stimmen nicht."_s << QString();
        // This number has 21 characters, one short of a German IBAN. The length needs a message of
        // its own, because telling the user about wrong check digits would not point to the
        // missing character.
        QTest::newRow("german length") << u"Förderverein"_s << u"DE89 3704 0044 0532 0130 0"_s << QString()
                                       << u"hat 22 Zeichen"_s << QString();
        // A BIC has 8 or 11 characters, and "COBADE" has 6. The IBAN in this row is correct, so
        // the complaint can only be about the BIC.
        QTest::newRow("bic") << u"Förderverein"_s << u"DE89370400440532013000"_s << u"COBADE"_s
                             << u"ist keine gültige BIC"_s << QString();
        QTest::newRow("iban without name") << QString() << u"DE89370400440532013000"_s << QString()
                                           << u"Der Name des Empfängers fehlt."_s << QString();
    }
    // The texts dialog refuses a wrong account and stays open; a good one is kept without blanks
    // in upper case.
    void texts()
    {
        QFETCH(QString, name);
        QFETCH(QString, iban);
        QFETCH(QString, bic);
        QFETCH(QString, problem);
        QFETCH(QString, storedIban);
        app::DocumentTextsDialog dialog;
        QCOMPARE(dialog.payeeNameEdit()->maxLength(), 70);
        dialog.payeeNameEdit()->setText(name);
        dialog.payeeIbanEdit()->setText(iban);
        dialog.payeeBicEdit()->setText(bic);
        dialog.reminderTextEdit()->setPlainText(u"Bitte bald überweisen."_s);
        QCOMPARE(dialog.reminderDateEdit()->text(), documents::GermanDate(QDate::currentDate()));
        dialog.reminderDateEdit()->setText(u"3. Juli 2026"_s);
        dialog.payeeAddressEdit()->setText(u" Schulweg 1, 12345 Dorf "_s);
        dialog.accept();
        if (!problem.isEmpty()) {
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QVERIFY2(dialog.problemLabel()->text().contains(problem), qPrintable(dialog.problemLabel()->text()));
            // A refused account must not reach the settings either, or the next dialog would offer
            // it again.
            QVERIFY(!QSettings().contains(u"Dokumente/IBAN"_s));
            return;
        }
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const documents::DocumentTexts texts = dialog.texts();
        QCOMPARE(texts.reminderText, u"Bitte bald überweisen."_s);
        QCOMPARE(texts.reminderDate, u"3. Juli 2026"_s);
        QCOMPARE(texts.payeeAddress, u"Schulweg 1, 12345 Dorf"_s);
        // Only the row with a complete account gives a payee, so the BIC can be compared with one
        // fixed value. It was typed in small letters and has to come back in capitals, like the
        // IBAN.
        QCOMPARE(texts.payee.has_value(), !storedIban.isEmpty());
        if (texts.payee) {
            QCOMPARE(texts.payee->iban, storedIban);
            QCOMPARE(texts.payee->bic, u"COBADEFFXXX"_s);
        }
        // The next showing starts with them.
        app::DocumentTextsDialog again;
        QCOMPARE(again.payeeNameEdit()->text(), name);
        QCOMPARE(again.payeeIbanEdit()->text().remove(u' '), storedIban);
        QCOMPARE(again.reminderTextEdit()->toPlainText(), u"Bitte bald überweisen."_s);
        QCOMPARE(again.payeeAddressEdit()->text(), u"Schulweg 1, 12345 Dorf"_s);
        // A reminder is dated the day it is written, whatever date the last ones had.
        QCOMPARE(again.reminderDateEdit()->text(), documents::GermanDate(QDate::currentDate()));
    }

    // An event's texts dialog offers the closing text that names each sponsor's reference, in
    // place of the one that says "Sponsorenlauf"; a text the organiser wrote stays.
    void eventClosingTextNamesReference()
    {
        Event e;
        // The settings start with the standard text for letters without an event, as if such
        // letters had been written before. After saving within an event they must hold the
        // standard text that names the reference.
        QSettings().setValue(u"Dokumente/Brieftext"_s, documents::DefaultLetterText(false));
        e.w->texts.texts->letterText = documents::DefaultLetterText(true);
        e.w->trigger(u"Sponsorenbriefe als PDF speichern…"_s, e.dir.filePath(u"briefe.pdf"_s));
        QCOMPARE(e.w->errors.shown, QStringList());
        QCOMPARE(QSettings().value(u"Dokumente/Brieftext"_s).toString(), documents::DefaultLetterText(true));
        const QString text = pdftotext(e.dir.filePath(u"briefe.pdf"_s));
        // The line break after the reference makes sure that the line ends there and that the
        // reference is printed whole, with nothing following it.
        QVERIFY2(text.contains(u"Verwendungszweck: "_s + reference(e.code, 2) + u'\n'), qPrintable(text));
        QVERIFY(!text.contains(u"Verwendungszweck: Sponsorenlauf"_s));

        // Saved twice on purpose. The first run puts the user's own text into the settings, and
        // the second starts from it and must not swap it for a standard text.
        e.w->texts.texts->letterText = u"Eigener Text"_s;
        e.w->trigger(u"Sponsorenbriefe als PDF speichern…"_s, e.dir.filePath(u"briefe2.pdf"_s));
        e.w->trigger(u"Sponsorenbriefe als PDF speichern…"_s, e.dir.filePath(u"briefe3.pdf"_s));
        QCOMPARE(QSettings().value(u"Dokumente/Brieftext"_s).toString(), u"Eigener Text"_s);
    }

    // Reminders go to the sponsors who still owe, by number; the texts accepted for them, the
    // account included, are kept in the event.
    void remindersWrittenAndTextsStored()
    {
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
            QSKIP("pdftotext (poppler-utils) reads the reminders back");
        Event e;
        e.w->texts.texts->reminderText = u"Wir bitten um baldige Überweisung."_s;
        e.w->texts.texts->payee = payments::PayeeAccount{u"Förderverein"_s, u"DE89370400440532013000"_s, QString()};
        // Given without an ending; the window adds ".pdf", and the file is read back under that
        // name.
        const QString target = e.dir.filePath(u"erinnerungen"_s);
        e.w->trigger(u"Zahlungserinnerungen als PDF speichern…"_s, target);
        QCOMPARE(e.w->errors.shown, QStringList());
        const QString text = pdftotext(target + u".pdf"_s);
        QVERIFY2(text.contains(u"Zahlungserinnerung"_s), qPrintable(text));
        QVERIFY(text.indexOf(u"Autohaus Klein"_s) >= 0);
        // Sponsor 2 stands before sponsor 5, the order of their numbers. Sponsor 1 has paid
        // exactly and sponsor 3 too much, so neither may get a reminder.
        QVERIFY(text.indexOf(u"Autohaus Klein"_s) < text.indexOf(u"Kiosk Eck"_s));
        QVERIFY(!text.contains(u"Oma Berg"_s));
        QVERIFY(!text.contains(u"Bäckerei Sonne"_s));
        QVERIFY(text.contains(u"Wir bitten um baldige Überweisung."_s));
        QVERIFY(text.contains(reference(e.code, 2)));

        const event::EventContents stored = e.contents();
        // The texts are looked up under the event's own keys, so this checks the file and not the
        // settings. value_or() turns a missing key into an empty string, which then fails as an
        // ordinary comparison.
        QCOMPARE(stored.setting(event::keys::PayeeIban).value_or(QString()), u"DE89370400440532013000"_s);
        QCOMPARE(stored.setting(event::keys::PayeeName).value_or(QString()), u"Förderverein"_s);
        QCOMPARE(stored.setting(event::keys::ReminderText).value_or(QString()),
                 u"Wir bitten um baldige Überweisung."_s);
    }

    // With an event the letters name each sponsor's reference.
    void eventLettersCarryReference()
    {
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
            QSKIP("pdftotext (poppler-utils) reads the letters back");
        Event e;
        const QString target = e.dir.filePath(u"briefe.pdf"_s);
        e.w->trigger(u"Sponsorenbriefe als PDF speichern…"_s, target);
        QCOMPARE(e.w->errors.shown, QStringList());
        const QString text = pdftotext(target);
        QVERIFY2(text.contains(u"Verwendungszweck: "_s + reference(e.code, 5)), qPrintable(text));
    }

    // Nobody owes anything: said before the texts are asked for.
    void noRemindersToWrite()
    {
        Event e(false);
        // One statement pays sponsors 1, 2, 3 and 5 exactly. The payers' names are not those of
        // the sponsors, so the references alone must assign the bookings. Sponsor 4 owes 0,00 and
        // needs no payment to count as settled.
        e.w->window.readBankStatementsFrom({writeFile(
            e.dir, u"alles.csv"_s,
            kCsvHeader
                + u"01.06.2026;126,00;%1;Oma;\r\n01.06.2026;50,00;%2;A;\r\n01.06.2026;10,00;%3;B;\r\n"
                  "01.06.2026;15,00;%4;K;\r\n"_s
                      .arg(reference(e.code, 1), reference(e.code, 2), reference(e.code, 3), reference(e.code, 5))
                      .toUtf8())});
        e.w->trigger(u"Zahlungserinnerungen als PDF speichern…"_s, e.dir.filePath(u"erinnerungen.pdf"_s));
        QCOMPARE(e.w->errors.shown,
                 QStringList{u"Keine Zahlungserinnerungen: Kein Sponsor hat einen offenen Betrag."_s});
        QCOMPARE(e.w->texts.asked, 0);
        QVERIFY(!QFile::exists(e.dir.filePath(u"erinnerungen.pdf"_s)));
    }

    // The page refuses what the batch tool's settings file refuses, with the same message, on
    // its own page; nothing is remembered then.
    void refused_data()
    {
        // The column holds a function that changes one thing on a page that is otherwise filled
        // in. The filled page still lacks the signature image, so each row but the one that tests
        // this has two problems. The messages expected show that the missing image is reported
        // after the others.
        QTest::addColumn<ReceiptPageChange>("change");
        QTest::addColumn<QString>("problem");
        QTest::newRow("tax number")
            << ReceiptPageChange([](app::DocumentTextsDialog &d) { d.taxNumberEdit()->setText(u"12/345"_s); })
            << u"Die Steuernummer \"12/345\" ist keine Steuernummer (10 bis 13 Ziffern, getrennt "
               "durch \"/\" oder Leerzeichen)."_s;
        QTest::newRow("date") << ReceiptPageChange([](app::DocumentTextsDialog &d) {
            d.exemptionNoticeEdit()->setText(u"1.3.2024"_s);
        }) << u"Freistellungsbescheid: \"1.3.2024\" ist kein Datum der Form TT.MM.JJJJ."_s;
        // The form is right, but February has no 30th, so the date must be checked as a real day
        // and not just as a pattern. The row above is the opposite case: a real day written
        // without its zeros.
        QTest::newRow("no such day") << ReceiptPageChange([](app::DocumentTextsDialog &d) {
            d.machineNotifiedEdit()->setText(u"30.02.2025"_s);
        }) << u"MaschinellAngezeigtAm: \"30.02.2025\" ist kein Datum der Form TT.MM.JJJJ."_s;
        QTest::newRow("purposes")
            << ReceiptPageChange(
                   [](app::DocumentTextsDialog &d) { d.purposesEdit()->setText(u"Förderung des Sports"_s); })
            << u"Zwecke setzt \"Förderung …\" fort: bitte ohne \"Förderung\" beginnen (z. B. \"der "
               "Erziehung, Volks- und Berufsbildung\")."_s;
        // The filled page already holds an exemption notice, so adding the second kind makes both
        // present. The next row removes the notice and leaves its assessment period behind without
        // anything to belong to.
        QTest::newRow("both notices")
            << ReceiptPageChange(
                   [](app::DocumentTextsDialog &d) { d.statusDeterminationEdit()->setText(u"01.02.2024"_s); })
            << u"Freistellungsbescheid und Feststellung60a schließen sich aus: Die Feststellung "
               "nach § 60a AO gilt nur, solange kein Freistellungsbescheid ergangen ist."_s;
        QTest::newRow("period alone") << ReceiptPageChange([](app::DocumentTextsDialog &d) {
            d.exemptionNoticeEdit()->clear();
        }) << u"Veranlagungszeitraum gehört zu einem Freistellungsbescheid, der fehlt."_s;
        // The function is empty because the page from fillReceiptPage() has this problem already:
        // it names the date of the notification but has no image.
        QTest::newRow("notified without image") << ReceiptPageChange([](app::DocumentTextsDialog &) {})
                                                << u"Zu MaschinellAngezeigtAm fehlt das Unterschriftsbild."_s;
        // Seven lines, one more than the six allowed.
        QTest::newRow("signer lines") << ReceiptPageChange([](app::DocumentTextsDialog &d) {
            d.signerEdit()->setPlainText(u"a\nb\nc\nd\ne\nf\ng"_s);
        }) << u"Unterzeichner hat mehr als 6 Zeilen."_s;
    }
    void refused()
    {
        QFETCH(ReceiptPageChange, change);
        QFETCH(QString, problem);
        app::DocumentTextsDialog dialog;
        fillReceiptPage(dialog);
        change(dialog);
        // The first page is chosen before accepting, so finding the receipt page in front
        // afterwards shows that the dialog moved there itself, to where the problem can be
        // corrected.
        dialog.tabs()->setCurrentIndex(app::DocumentTextsDialog::TextsPage);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.problemLabel()->text(), problem);
        QCOMPARE(dialog.tabs()->currentIndex(), int(app::DocumentTextsDialog::ReceiptPage));
        // Not one key may be stored, not even for the fields that were right. This works as a
        // check because init() emptied the settings.
        QVERIFY(QSettings().allKeys().isEmpty());
    }

    // The signature must be a PNG; a wrong file leaves the one before.
    void signatureChosen()
    {
        QTemporaryDir dir;
        FakePrompt prompt;
        app::DocumentTextsDialog dialog;
        dialog.setSignaturePrompt(&prompt);
        prompt.respond = choose(writeFile(dir, u"scan.jpg"_s, "\xff\xd8\xff\xe0 not a png"));
        // The local name hides the helper choose() from windowfakes. The call above still means
        // the helper, while the later one has to be written windowfakes::choose.
        QPushButton *choose = nullptr;
        // The button is found by its caption, without the shortcut mark. Renaming it makes the
        // test stop at the QVERIFY below instead of calling a null pointer.
        for (QPushButton *button : dialog.findChildren<QPushButton *>())
            if (button->text().remove(u'&') == u"Bild wählen…"_s)
                choose = button;
        QVERIFY(choose);
        choose->click();
        QCOMPARE(dialog.problemLabel()->text(), u"Unterschriftsbild: Die Datei \"scan.jpg\" ist kein PNG-Bild."_s);
        QVERIFY(dialog.receiptSettings().signatureImage.isEmpty());
        prompt.respond = windowfakes::choose(writeFile(dir, u"scan.png"_s, signaturePng()));
        choose->click();
        QCOMPARE(dialog.receiptSettings().signatureImage, signaturePng());
        QCOMPARE(prompt.calls.size(), 2);
    }

    // What the page takes goes into the event under the batch tool's keys, and comes back into
    // the page from the event; the letters then carry the simplified note.
    void keptInEvent()
    {
        QTemporaryDir dir;
        app::DocumentTextsDialog dialog;
        fillReceiptPage(dialog);
        // Without the image accept() would refuse the page, because it names the date of the
        // notification.
        QVERIFY(dialog.loadSignature(writeFile(dir, u"unterschrift.png"_s, signaturePng())));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const payments::ReceiptSettings expected = filledReceiptSettings();
        QCOMPARE(dialog.receiptSettings(), expected);

        Event e(false);
        // The fake hands the window exactly what the dialog returned, as if the user had just
        // accepted it. Saving the letters is what carries these values into the event.
        e.w->texts.texts = dialog.texts();
        e.w->trigger(u"Sponsorenbriefe als PDF speichern…"_s, e.dir.filePath(u"briefe.pdf"_s));
        QCOMPARE(e.w->errors.shown, QStringList());
        QMap<QString, QString> stored;
        // Goes through every receipt key and collects those the event has, so the comparison finds
        // a missing value as well as a key that should not have been written. Reading them back
        // through FromEventSettings() checks the other direction.
        for (const QString &key : payments::ReceiptEventKeys())
            if (const std::optional<QString> value = e.contents().setting(key))
                stored.insert(key, *value);
        QCOMPARE(stored, payments::ToEventSettings(expected));
        QCOMPARE(payments::FromEventSettings(e.contents().settings), expected);
        const QString letters = pdftotext(e.dir.filePath(u"briefe.pdf"_s));
        QVERIFY2(letters.contains(u"Förderung der Erziehung"_s), qPrintable(letters));

        // Remembered nowhere but in the event: the page shows the event's data again.
        settings_.clear();
        // With the settings emptied and no receipt data in the fake's texts, the event is the only
        // place that still has them. The letters entry makes the window bring them back, and a
        // dialog built afterwards shows them.
        e.w->texts.texts->receipts = std::nullopt;
        e.w->trigger(u"Sponsorenbriefe als PDF speichern…"_s);
        app::DocumentTextsDialog again;
        QCOMPARE(again.receiptSettings(), expected);
        QCOMPARE(again.issuerEdit()->toPlainText(), expected.issuer);
        QCOMPARE(again.exemptionNoticeEdit()->text(), u"14.03.2024"_s);

        // A value taken away on the page goes from the event too.
        again.machineNotifiedEdit()->clear();
        for (QPushButton *button : again.findChildren<QPushButton *>())
            if (button->text().remove(u'&') == u"Bild entfernen"_s)
                button->click();
        again.simplifiedNoteBox()->setChecked(false);
        again.accept();
        QCOMPARE(again.result(), int(QDialog::Accepted));
        e.w->texts.texts = again.texts();
        e.w->trigger(u"Sponsorenbriefe als PDF speichern…"_s, e.dir.filePath(u"briefe2.pdf"_s));
        const event::EventContents contents = e.contents();
        // A value that was removed must be gone as a key, not stored as empty text. The tax number
        // below was left alone and must still be there, so the event's data is not simply thrown
        // away.
        QVERIFY(!contents.setting(u"receipt_machine_notified"_s));
        QVERIFY(!contents.setting(u"receipt_signature_png"_s));
        QVERIFY(!contents.setting(u"receipt_simplified_note"_s));
        QCOMPARE(contents.setting(u"receipt_tax_number"_s).value_or(QString()), u"12/345/67890"_s);
        QVERIFY(!pdftotext(e.dir.filePath(u"briefe2.pdf"_s)).contains(u"Förderung der Erziehung"_s));
    }

    // Issuing without the club's data opens the texts dialog first; cancelled, nothing happens.
    void issuingAsksForClubData()
    {
        Event e;
        // No texts stands for a cancelled dialog. It was asked once, and neither an error nor an
        // information follows: cancelling is the user's choice and needs no message.
        e.w->texts.texts = std::nullopt;
        e.w->trigger(u"Zuwendungsbestätigungen als PDF speichern…"_s, e.dir.filePath(u"z.pdf"_s));
        QCOMPARE(e.w->texts.asked, 1);
        QCOMPARE(e.w->errors.shown, QStringList());
        QVERIFY(e.w->errors.informations.isEmpty());

        payments::ReceiptSettings settings = filledReceiptSettings();
        // Both are cleared together, as the one needs the other. What is left is complete enough
        // for issuing, so the values go into the event even though no receipt is written in the
        // end.
        settings.machineNotifiedOn = QDate();
        settings.signatureImage.clear();
        e.w->texts.texts = documents::DocumentTexts{u"Sponsorenlauf 2026"_s, u"12. Juni 2026"_s, u"Danke"_s};
        e.w->texts.texts->receipts = settings;
        e.w->trigger(u"Zuwendungsbestätigungen als PDF speichern…"_s, e.dir.filePath(u"z.pdf"_s));
        QCOMPARE(e.w->texts.asked, 2);
        QCOMPARE(payments::FromEventSettings(e.contents().settings), settings);
        // This list has no addresses: nobody can get a receipt, and nothing is written.
        QCOMPARE(e.w->errors.shown, QStringList());
        QCOMPARE(e.w->errors.informations,
                 QStringList{
                     u"Keine neuen Zuwendungsbestätigungen: alle eingegangenen Zahlungen sind bereits bestätigt."_s});
        // The information gives the result as a whole, while the warnings name the reason for a
        // single sponsor: this list has no address columns.
        QVERIFY(e.w->errors.warnings.join(u'\n').contains(
            u"Keine Zuwendungsbestätigung für 1 Oma Berg: Die Anschrift hat keine zwei Zeilen."_s));
        QVERIFY(!QFile::exists(e.dir.filePath(u"z.pdf"_s)));
        // Complete now: not asked again.
        e.w->trigger(u"Zuwendungsbestätigungen als PDF speichern…"_s, e.dir.filePath(u"z.pdf"_s));
        // The number stays at 2 because the event now holds the club's data, so the third attempt
        // finds it there and does not open the dialog again.
        QCOMPARE(e.w->texts.asked, 2);
    }
};

QTEST_MAIN(TestAppPayments)
#include "test_apppayments.moc"
