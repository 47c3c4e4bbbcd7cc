#pragma once

#include "payments/bookings.h"
#include "payments/cash.h"
#include "payments/matching.h"
#include "sponsoring/money.h"
#include "sponsoring/settlement.h"

#include <QHash>
#include <QPair>
#include <QString>

#include <vector>

namespace payments {

// A runner a sponsor supports: a purpose naming the runner's number or name points to the sponsor.
struct SponsoredRunner {
    int number = 0;
    QString name; // first name and name; empty when the Teilnehmerliste does not know the runner
    bool operator==(const SponsoredRunner &) const = default;
};

// What a sponsor's letter asks for: the sum of the amounts of its pledges. A sponsor is its
// name together with its address, as the letters group them.
struct SponsorTotal {
    QString sponsor;
    QString address;
    sponsoring::Cents amount = 0;
    std::vector<SponsoredRunner> runners = {}; // in list order, each once
};

// One per sponsor of the settlement, in the order the sponsor first appears in the
// Sponsorenliste (the letters' order).
std::vector<SponsorTotal> SponsorTotals(const sponsoring::Settlement &settlement);

// A sponsor of the current Sponsorenliste with its number in the event.
struct SponsorDue {
    int number = 0;
    QString sponsor;
    QString address;
    sponsoring::Cents amount = 0;
    std::vector<SponsoredRunner> runners = {};
};

// The totals numbered 1, 2, 3 ... in their order, as a new event numbers its first list.
std::vector<SponsorDue> NumberInOrder(const std::vector<SponsorTotal> &totals);

enum class PaymentStatus { WithoutAmount, Paid, Overpaid, Open, Partial };

// "ohne Betrag", "bezahlt", "überzahlt", "offen", "teilweise".
QString PaymentStatusText(PaymentStatus status);

// Betrag and Bezahlt both 0: ohne Betrag; equal: bezahlt; more paid: überzahlt; nothing paid:
// offen; else teilweise.
PaymentStatus StatusOf(sponsoring::Cents amount, sponsoring::Cents paid);

struct SponsorAccount {
    int number = 0;
    QString sponsor;
    QString address;
    QString reference; // printed, "RF92 K7Q2 0017"
    sponsoring::Cents amount = 0;
    sponsoring::Cents paid = 0;
    sponsoring::Cents open() const { return amount - paid; }
    PaymentStatus status = PaymentStatus::WithoutAmount;
    std::vector<SponsoredRunner> runners = {};
};

struct LedgerBooking {
    EventBooking entry;
    Assignment assignment = Assignment::Unassigned;
    // Who gets what: one share for Reference and Cash, the treasurer's for Manual, none otherwise.
    std::vector<Share> shares;
    // The sponsors of the list the text names by their references, in the order named.
    std::vector<int> named;
    // Of a Cash entry: its id in the event (CashPayment::id) and who took the money; 0 for a
    // bank booking. The entry's booking then holds date and amount, the sponsor's name as the
    // payer and CashBookingText as its text.
    qint64 cashId = 0;
    QString receivedBy;
    bool isCash() const { return assignment == Assignment::Cash; }
};

// The Zuordnung shown for a booking: "Rückbuchung" for money the bank took back (however it
// found its sponsor), else AssignmentText.
QString ShownAssignment(const LedgerBooking &booking);

// The payments of an event: its statements' bookings (merged, see MergeStatements), each
// matched to a sponsor by its reference or by hand, and every sponsor's status. The window
// and the batch tool build it from the event's inputs alike.
class Ledger {
public:
    // sponsors: those of the current Sponsorenliste, numbers unique in 1..9999 (throws
    // platform::ConversionError otherwise). manual: as stored; entries for bookings no
    // statement holds are kept, and the last entry for a booking counts. cash: the event's cash
    // entries, each a booking of its own among the others by date (after the bank's of the same
    // day, in the order given); one for a sponsor the list no longer holds is shown and counts
    // for nobody, as a manual share for such a sponsor.
    Ledger(QString eventCode, std::vector<SponsorDue> sponsors, const std::vector<Statement> &statements,
           std::vector<ManualAssignment> manual = {}, const std::vector<CashPayment> &cash = {});

    const QString &eventCode() const { return eventCode_; }
    // By number.
    const std::vector<SponsorAccount> &sponsors() const { return sponsors_; }
    const SponsorAccount *sponsor(int number) const;
    // In the order of MergeStatements.
    const std::vector<LedgerBooking> &bookings() const { return bookings_; }
    // What the event stores.
    const std::vector<ManualAssignment> &manualAssignments() const { return manual_; }

    // Assigns booking (an index into bookings()) by hand; shares as CheckShares wants them, each
    // to a sponsor of the list. Replaces an earlier manual assignment. Throws
    // platform::ConversionError and changes nothing when the shares are wrong or the booking is
    // a cash entry (that has its sponsor from the start).
    void assign(std::size_t booking, std::vector<Share> shares);
    // Sets a bank booking aside as no sponsor's money: it counts for nobody, whatever its text
    // names. Replaces an earlier manual assignment; undone by unassign. Throws
    // platform::ConversionError for a cash entry.
    void markNoSponsorPayment(std::size_t booking);
    // Undoes the manual assignment or mark of booking, so its reference decides again; false
    // when it had none.
    bool unassign(std::size_t booking);
    // The booking of a cash entry by its id; nullptr when there is none.
    const LedgerBooking *cashBooking(qint64 id) const;

    // For a booking without a sponsor (Ambiguous or Unassigned): the sponsors it may belong to,
    // best first, at most MaxSuggestions. See RankSuggestions.
    std::vector<int> suggestions(std::size_t booking) const;
    static constexpr std::size_t MaxSuggestions = 10;

private:
    void match(LedgerBooking &booking) const;
    void setManual(LedgerBooking &target, ManualAssignment manual);
    static void refuseCash(const LedgerBooking &booking);
    void recomputeAccounts();
    void indexManual();
    const ManualAssignment *manualFor(const EventBooking &entry) const;

    QString eventCode_;
    std::vector<SponsorAccount> sponsors_;
    QHash<int, std::size_t> sponsorIndex_;
    std::vector<LedgerBooking> bookings_;
    std::vector<ManualAssignment> manual_;
    QHash<QPair<QString, int>, std::size_t> manualIndex_; // the last entry for each booking
};

// How well a sponsor fits a booking without one, for the order of the suggestions: the words its
// name shares with the payer's (umlauts and their transliterations alike: "Rößler", "Rössler",
// "Roessler" and "Rossler"; "Ayşe" and "Ayse"), one more when the purpose names one of its
// runners (the start number as a number of its own, or the runner's whole name) or its reference;
// 0 when none of these. An equal open amount only decides between equal fits.
int SuggestionFit(const SponsorAccount &account, const Booking &booking, bool referenceNamed);

// Names as a search compares them, with the same equalities: SearchForm(name) contains
// SearchQuery(query) when the query's words stand in the name in that order ("Rossler" finds
// "Opa Bernd Rößler"). An empty query (no word of two letters or more) finds everything.
QString SearchForm(QStringView text);
QString SearchQuery(QStringView text);

} // namespace payments
