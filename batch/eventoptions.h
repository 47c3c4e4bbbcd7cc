#pragma once

#include "batch/settlementoptions.h"
#include "documentdata/documenttexts.h"
#include "event/eventdata.h"
#include "laps/lapimport.h"
#include "payments/eventledger.h"
#include "payments/matching.h"
#include "payments/receiptsettings.h"
#include "session/eventsession.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace event {
class NewEventFile;
}

namespace batch {

struct Options;

// The event file options of the command line; empty: not given.
struct EventOptions {
    QString event;    // read, never changed
    QString newEvent; // written as a new file
    QString code;     // the new event's code; empty: the read event's, else a random one
    bool anyOutput() const { return !newEvent.isEmpty(); }
};

bool IsEventOption(const QString &name);

// Stores the value of an option IsEventOption accepts; throws UsageError for an empty file
// name, "-", or a code that is not four characters of the code alphabet.
void TakeEventOption(const QString &name, const QString &value, EventOptions &options);

// Throws UsageError for combinations that make no sense (a code without a new event).
void CheckEventOptions(const EventOptions &options);

// The lines of --help for these options.
QString EventUsageText();

// A run with event files. The read event's lap files come first, then those of the command
// line; its lists, settings and texts are used where the command line gives none. The new
// event gets every input of the run as it was read, and the settings and texts in effect.
// Without either option it passes the command line through unchanged.
class EventRun {
public:
    // Reads --event whole and starts --new-event, refusing an existing file, before any lap
    // file is read.
    explicit EventRun(const Options &options);
    ~EventRun();
    EventRun(const EventRun &) = delete;
    EventRun &operator=(const EventRun &) = delete;

    const std::vector<laps::LapSource> &lapSources() const { return sources_; }
    // The event as this run sees it: the read event's inputs with the command line's in their
    // place. Its derivations (warnings, settlement, ledger) are the window's.
    session::EventSession &session() { return session_; }
    const session::EventSession &session() const { return session_; }
    int minLapSeconds() const { return session_.minLapSeconds(); }
    int columns() const { return session_.columns(); }
    // Called with every recorded lap file in order; empty without --new-event.
    std::function<void(const laps::PreparedLapFile &)> recorder();
    // Reads the lists given, with the event's own lists standing in for those not given; the
    // session holds them from then on. With an event, the sponsors are numbered, which can
    // refuse the run.
    void readLists();
    // The texts as ReadDocumentTexts reads them, with the event's texts standing in for those
    // not given.
    documents::DocumentTexts readTexts();
    // The bank statements: the event's stored ones, then those of the command line (read here).
    // The session holds what they say from then on.
    void readStatements();
    // The cash entries: the event's stored ones, then those of --cash-payments (read here,
    // checked against the event's sponsor numbers, so after readLists). The session holds them
    // from then on, and the new event keeps them all.
    void readCashPayments();
    // The club's data for donation receipts: the settings file given, else the event's. The
    // simplified note of the letters is on when the command line or the event says so.
    void readReceiptSettings();
    const payments::ReceiptSettings &receiptSettings() const { return receiptSettings_; }
    // The donation receipts the read event records; none without one.
    std::vector<event::StoredReceipt> storedReceipts() const
    {
        return read_ ? read_->receipts : std::vector<event::StoredReceipt>();
    }
    // "Warnung: …" lines for the stored files of the read event left out as damaged.
    QStringList warnings() const;
    // Whether the run has an event, read or new, whose code and numbers stay.
    bool hasEvent() const { return read_ || new_; }

    // Writes the rest of the new event; only moving it into place is left to commit().
    void stage(const documents::DocumentTexts &texts);
    void commit();
    // Takes a committed new event away again, when the outputs committed after it failed.
    void withdraw();

private:
    std::optional<payments::PayeeAccount> payee() const;

    const Options &options_;
    std::optional<event::EventContents> read_;
    std::vector<laps::LapSource> sources_;
    std::vector<event::StoredFile> storedFrom_; // per source: what the new event keeps of it
    std::size_t recorded_ = 0;
    std::unique_ptr<event::NewEventFile> new_;
    session::EventSession session_;
    std::vector<event::StoredFile> givenStatements_;
    payments::ReceiptSettings receiptSettings_;
    std::string tempNoted_;
    bool committed_ = false;
};

} // namespace batch
