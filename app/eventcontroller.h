#pragma once

#include "app/documenttextsdialog.h"
#include "app/filedialogs.h"
#include "app/lapchanges.h"
#include "event/eventdata.h"
#include "payments/bookings.h"
#include "payments/eventledger.h"
#include "payments/matching.h"
#include "payments/receiptregister.h"
#include "payments/receiptsettings.h"
#include "session/eventsession.h"
#include "sponsoring/lists.h"
#include "sponsoring/settlement.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QMenu;

namespace event {
class EventFile;
class EventLock;
} // namespace event

namespace app {

class EventWindow;

// The window's event: the menu entries "Neue Veranstaltung", "Veranstaltung öffnen…",
// "Veranstaltung speichern unter…" and "Zuletzt geöffnet". Without an event file it keeps what
// was read (the lap files' and lists' bytes) so that it can be saved later; once an event file
// is open or saved, every change is written to it before the window makes it, and a change
// that cannot be written is not made. An event file is open in one window only.
class EventController : public QObject, public LapChanges {
    Q_OBJECT
public:
    static constexpr int MaxRecentFiles = 6;
    static QString unsavedQuestion();
    // Asked before an event of an older schema version is upgraded to be opened.
    static QString upgradeQuestion(const QString &path);

    // Adds its entries at the top of fileMenu.
    EventController(EventWindow &window, QMenu *fileMenu);
    ~EventController() override;

    void newEvent();
    void openEvent();
    void saveEventAs();
    // The same without the dialog; false when nothing was opened.
    bool openEventFrom(const QString &path);
    // Before the window closes: true when nothing would be lost or the user said so.
    bool mayClose();

    // The open event file's path, empty when none is open.
    const QString &eventPath() const { return path_; }
    const std::vector<event::NumberedSponsor> &sponsorNumbers() const { return session_.sponsorNumbers(); }
    // The event's inputs beside the laps, and what the window derives from them.
    session::EventSession &session() { return session_; }
    const session::EventSession &session() const { return session_; }
    // The files offered under "Zuletzt geöffnet", newest first.
    static QStringList recentFiles();

    // A list read from path, kept in the session (written to an open event file first, which
    // can refuse it). A Sponsorenliste numbers its new sponsors.
    void readParticipantList(const QString &path);
    void readSponsorList(const QString &path);
    // The event's title: the open event file's, else the one the texts were accepted with last
    // (a new event file takes that one); empty when there is none.
    QString title() const;
    // The texts prompt that keeps the texts in the open event file.
    DocumentTextsPrompt *documentTexts(DocumentTextsPrompt *inner);

    // Payments need an open event file: only there do the sponsor numbers stay. Throws
    // platform::AppError saying so when none is open.
    void requireEventForPayments() const;
    // Reads every file first and stores them all in the open event file in one change, or none
    // when one of them cannot be read. Says how many statements they hold and how many bookings
    // they bring that the event's statements did not hold.
    struct StatementsRead {
        qsizetype statements = 0;
        qsizetype newBookings = 0;
    };
    StatementsRead readStatements(const QStringList &paths);
    // The ledger of the open event for the settlement.
    payments::Ledger ledger(const sponsoring::Settlement &settlement) const;
    // Stores the manual assignment of a booking in the open event file; no shares remove it.
    void setAssignment(const QString &key, int occurrence, const std::vector<payments::Share> &shares);
    const std::vector<event::StoredFile> &statementFiles() const { return statementFiles_; }
    // Marks a booking as no sponsor's payment in the open event file.
    void markNoSponsorPayment(const QString &key, int occurrence);
    // How many bookings the stored statement file at index (of statementFiles()) brings that no
    // other statement holds.
    qsizetype bookingsOnlyIn(std::size_t index) const;
    // Takes the statement file at index out of the open event, with the assignments and marks of
    // the bookings only it held, in one change. Returns how many bookings went.
    qsizetype removeStatement(std::size_t index);
    // Cash entries, stored in the open event file at once.
    payments::CashPayment addCashPayment(const payments::CashPayment &payment);
    void removeCashPayment(qint64 id);

    // Donation receipts in the open event file (requireEventForPayments first).
    // The event's settings as the session holds them; empty without an event file.
    QMap<QString, QString> storedSettings() const;
    // The club's data for receipts as the event holds it.
    payments::ReceiptSettings receiptSettings() const;
    std::vector<payments::IssuedReceipt> receipts() const;
    // Records newly issued receipts, all in one change.
    void addReceipts(const std::vector<payments::IssuedReceipt> &receipts);
    void cancelReceipt(const QString &number, const QDate &day, const QString &reason);
    // The tick "Firma (Sponsoring)" of a sponsor, kept in the event's settings.
    void setCompanyTicked(int sponsor, bool company);
    // Confirms a payment whose payer differs from the sponsor as the sponsor's gift.
    void confirmPayer(const payments::GiftId &gift);

    // LapChanges
    void adding(const laps::PreparedLapFile &file, const LapFileDay &day) override;
    void removing(std::size_t index) override;
    void movingToFront(std::size_t index) override;
    void clearing() override;
    void changing(std::size_t index, const QByteArray *bytes, const LapFileDay &day) override;
    void appending(std::size_t index, QByteArrayView added, const LapFileDay &day) override;
    QByteArray storedBytes(std::size_t index) override;

    // What the event keeps of state().ImportedFiles[index] beyond its bytes.
    LapFileDay lapFileDay(std::size_t index) const;
    // A setting of the event day (event::keys), held by the session: written to the open event
    // file, else kept until the work is saved as an event.
    std::optional<QString> daySetting(QStringView key) const;
    void setDaySetting(QStringView key, const QString &value);

Q_SIGNALS:
    // Another event is in the window: an event file was opened and its lap files recorded (its
    // watches and hand entries go on), or a new event begun.
    void eventChanged();

private:
    class TextsPrompt;

    bool hasUnsavedWork() const;
    // Asks before work in no file is lost; true when it may go (saved or discarded).
    bool confirmDiscard();
    bool saveAs();
    // Everything the window holds, for a new event file.
    event::EventContents contents() const;
    void take(std::unique_ptr<event::EventLock> lock, std::unique_ptr<event::EventFile> file, const QString &path,
              const QString &code);
    void apply(event::EventContents &contents);
    // The window's starting minimum lap time and columns, into the session.
    void startSettings();
    // A spin box changed: into the session, which writes it; refused, the spin box goes back.
    void settingChanged(QStringView key, int value);
    void storeTexts(const documents::DocumentTexts &texts);
    void seedTexts();
    void updateTitle();
    void rememberRecent(const QString &path);
    void fillRecentMenu();

    EventWindow &window_;
    FileDialog openDialog_;
    FileDialog saveDialog_;
    QMenu *recentMenu_;
    std::unique_ptr<TextsPrompt> texts_;
    std::unique_ptr<event::EventLock> lock_;
    std::unique_ptr<event::EventFile> file_;
    QString path_;
    // The lap files, lists, sponsor numbers, code, settings and texts, what the statements hold
    // and the bookings assigned by hand; written through to the open event file.
    session::EventSession session_;
    // The event's bank statements, the files without their bytes.
    std::vector<event::StoredFile> statementFiles_;
    // How many statements of the session each of them gave (a ZIP gives several).
    std::vector<std::size_t> statementCounts_;
    // Where the statements of statementFiles_[index] start in the session's.
    std::size_t firstStatementOf(std::size_t index) const;
    int startMinLapSeconds_;
    int startColumns_;
    bool applying_ = false; // the window follows the event: nothing is written back
};

} // namespace app
