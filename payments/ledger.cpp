#include "payments/ledger.h"

#include "payments/reference.h"
#include "platform/errors.h"

#include <QPair>

#include <algorithm>

namespace payments {

namespace {

sponsoring::Cents checkedAdd(sponsoring::Cents a, sponsoring::Cents b)
{
    sponsoring::Cents sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        throw platform::ConversionError(QStringLiteral("Die Summe der Beträge ist zu groß."));
    return sum;
}

// Whether m is stored for the booking or for another download's copy of it.
bool isFor(const ManualAssignment &m, const EventBooking &entry)
{
    if (m.occurrence == entry.occurrence && m.key == entry.key)
        return true;
    for (const auto &[key, occurrence] : entry.aliases) {
        if (m.occurrence == occurrence && m.key == key)
            return true;
    }
    return false;
}

} // namespace

std::vector<SponsorTotal> SponsorTotals(const sponsoring::Settlement &settlement)
{
    std::vector<SponsorTotal> totals;
    QHash<QPair<QString, QString>, std::size_t> indexOf;
    for (const sponsoring::PledgeResult &result : settlement.pledges) {
        const QPair<QString, QString> key(result.pledge.sponsor, result.pledge.address);
        auto found = indexOf.constFind(key);
        if (found == indexOf.constEnd()) {
            found = indexOf.insert(key, totals.size());
            totals.push_back({result.pledge.sponsor, result.pledge.address, 0});
        }
        SponsorTotal &total = totals[*found];
        total.amount = checkedAdd(total.amount, result.amount);
    }
    return totals;
}

std::vector<SponsorDue> NumberInOrder(const std::vector<SponsorTotal> &totals)
{
    std::vector<SponsorDue> dues;
    dues.reserve(totals.size());
    for (const SponsorTotal &total : totals)
        dues.push_back({int(dues.size()) + 1, total.sponsor, total.address, total.amount});
    return dues;
}

QString PaymentStatusText(PaymentStatus status)
{
    switch (status) {
    case PaymentStatus::WithoutAmount:
        return QStringLiteral("ohne Betrag");
    case PaymentStatus::Paid:
        return QStringLiteral("bezahlt");
    case PaymentStatus::Overpaid:
        return QStringLiteral("überzahlt");
    case PaymentStatus::Open:
        return QStringLiteral("offen");
    case PaymentStatus::Partial:
        break;
    }
    return QStringLiteral("teilweise");
}

QString ShownAssignment(const LedgerBooking &booking)
{
    if (booking.entry.booking.amount < 0)
        return QStringLiteral("Rückbuchung");
    return AssignmentText(booking.assignment);
}

PaymentStatus StatusOf(sponsoring::Cents amount, sponsoring::Cents paid)
{
    if (amount == 0 && paid == 0)
        return PaymentStatus::WithoutAmount;
    if (paid == amount)
        return PaymentStatus::Paid;
    if (paid > amount)
        return PaymentStatus::Overpaid;
    if (paid == 0)
        return PaymentStatus::Open;
    return PaymentStatus::Partial;
}

Ledger::Ledger(QString eventCode, std::vector<SponsorDue> sponsors, const std::vector<Statement> &statements,
               std::vector<ManualAssignment> manual, const std::vector<CashPayment> &cash)
    : eventCode_(std::move(eventCode)),
      manual_(std::move(manual))
{
    std::sort(sponsors.begin(), sponsors.end(),
              [](const SponsorDue &a, const SponsorDue &b) { return a.number < b.number; });
    sponsors_.reserve(sponsors.size());
    for (SponsorDue &due : sponsors) {
        if (sponsorIndex_.contains(due.number))
            throw platform::ConversionError(
                QStringLiteral("Die Sponsornummer %1 ist mehrfach vergeben.").arg(QString::number(due.number)));
        SponsorAccount account;
        account.number = due.number;
        account.reference = PrintedReference(SponsorReference(eventCode_, due.number));
        account.sponsor = std::move(due.sponsor);
        account.address = std::move(due.address);
        account.amount = due.amount;
        sponsorIndex_.insert(account.number, sponsors_.size());
        sponsors_.push_back(std::move(account));
    }
    indexManual();
    std::vector<EventBooking> merged = MergeStatements(statements);
    bookings_.reserve(merged.size());
    for (EventBooking &entry : merged) {
        LedgerBooking booking;
        for (const int number : ReferencedSponsorNumbers(entry.booking.text, eventCode_)) {
            if (sponsorIndex_.contains(number))
                booking.named.push_back(number);
        }
        booking.entry = std::move(entry);
        match(booking);
        bookings_.push_back(std::move(booking));
    }
    if (!cash.empty()) {
        for (const CashPayment &payment : cash) {
            LedgerBooking booking;
            booking.assignment = Assignment::Cash;
            booking.cashId = payment.id;
            booking.receivedBy = payment.receivedBy;
            booking.entry.booking.date = payment.date;
            booking.entry.booking.amount = payment.amount;
            if (const SponsorAccount *account = sponsor(payment.sponsor))
                booking.entry.booking.name = account->sponsor;
            booking.entry.booking.text = CashBookingText(payment);
            // Never equal to a bank booking's key, which starts with "R" or "C".
            booking.entry.key = QStringLiteral("B\t") + QString::number(payment.id);
            booking.shares.push_back({payment.sponsor, payment.amount});
            bookings_.push_back(std::move(booking));
        }
        std::stable_sort(bookings_.begin(), bookings_.end(), [](const LedgerBooking &a, const LedgerBooking &b) {
            return a.entry.booking.date < b.entry.booking.date;
        });
    }
    recomputeAccounts();
}

const LedgerBooking *Ledger::cashBooking(qint64 id) const
{
    for (const LedgerBooking &booking : bookings_) {
        if (booking.isCash() && booking.cashId == id)
            return &booking;
    }
    return nullptr;
}

void Ledger::refuseCash(const LedgerBooking &booking)
{
    if (booking.isCash())
        throw platform::ConversionError(
            QStringLiteral("Eine Barzahlung gehört schon zu ihrem Sponsor; sie lässt sich nur entfernen."));
}

void Ledger::setManual(LedgerBooking &target, ManualAssignment manual)
{
    std::erase_if(manual_, [&target](const ManualAssignment &m) { return isFor(m, target.entry); });
    manual_.push_back(std::move(manual));
    indexManual();
    match(target);
    recomputeAccounts();
}

const SponsorAccount *Ledger::sponsor(int number) const
{
    const auto found = sponsorIndex_.constFind(number);
    return found == sponsorIndex_.constEnd() ? nullptr : &sponsors_[*found];
}

void Ledger::indexManual()
{
    manualIndex_.clear();
    for (std::size_t i = 0; i < manual_.size(); ++i)
        manualIndex_.insert({manual_[i].key, manual_[i].occurrence}, i);
}

const ManualAssignment *Ledger::manualFor(const EventBooking &entry) const
{
    auto found = manualIndex_.constFind({entry.key, entry.occurrence});
    // An assignment made while another download's copy of the transfer stood for it.
    for (auto alias = entry.aliases.begin(); found == manualIndex_.constEnd() && alias != entry.aliases.end(); ++alias)
        found = manualIndex_.constFind({alias->first, alias->second});
    return found == manualIndex_.constEnd() ? nullptr : &manual_[*found];
}

void Ledger::match(LedgerBooking &booking) const
{
    booking.shares.clear();
    if (const ManualAssignment *manual = manualFor(booking.entry)) {
        booking.assignment = manual->noSponsorPayment ? Assignment::NoSponsorPayment : Assignment::Manual;
        if (!manual->noSponsorPayment)
            booking.shares = manual->shares;
    } else if (booking.named.size() == 1) {
        booking.assignment = Assignment::Reference;
        booking.shares.push_back({booking.named.front(), booking.entry.booking.amount});
    } else {
        booking.assignment = booking.named.empty() ? Assignment::Unassigned : Assignment::Ambiguous;
    }
}

void Ledger::recomputeAccounts()
{
    for (SponsorAccount &account : sponsors_)
        account.paid = 0;
    for (const LedgerBooking &booking : bookings_) {
        for (const Share &share : booking.shares) {
            const auto found = sponsorIndex_.constFind(share.sponsor);
            if (found == sponsorIndex_.constEnd())
                continue; // assigned by hand to a sponsor the current list no longer holds
            SponsorAccount &account = sponsors_[*found];
            account.paid = checkedAdd(account.paid, share.amount);
        }
    }
    for (SponsorAccount &account : sponsors_)
        account.status = StatusOf(account.amount, account.paid);
}

void Ledger::assign(std::size_t booking, std::vector<Share> shares)
{
    LedgerBooking &target = bookings_.at(booking);
    refuseCash(target);
    CheckShares(shares, target.entry.booking.amount);
    for (const Share &share : shares) {
        if (!sponsorIndex_.contains(share.sponsor))
            throw platform::ConversionError(
                QStringLiteral("Einen Sponsor mit der Nummer %1 gibt es nicht.").arg(QString::number(share.sponsor)));
    }
    setManual(target, {target.entry.key, target.entry.occurrence, std::move(shares)});
}

void Ledger::markNoSponsorPayment(std::size_t booking)
{
    LedgerBooking &target = bookings_.at(booking);
    refuseCash(target);
    setManual(target, {target.entry.key, target.entry.occurrence, {}, true});
}

bool Ledger::unassign(std::size_t booking)
{
    LedgerBooking &target = bookings_.at(booking);
    if (target.isCash())
        return false;
    const auto removed =
        std::erase_if(manual_, [&target](const ManualAssignment &m) { return isFor(m, target.entry); });
    if (removed == 0)
        return false;
    indexManual();
    match(target);
    recomputeAccounts();
    return true;
}

std::vector<int> Ledger::suggestions(std::size_t booking) const
{
    std::vector<int> numbers;
    const LedgerBooking &target = bookings_.at(booking);
    if (!target.shares.empty() || target.assignment == Assignment::NoSponsorPayment)
        return numbers;
    const QStringList payer = NameWords(target.entry.booking.name);
    if (payer.isEmpty())
        return numbers;
    for (const SponsorAccount &account : sponsors_) {
        if (account.open() == target.entry.booking.amount && NamesShareWord(account.sponsor, target.entry.booking.name))
            numbers.push_back(account.number);
    }
    return numbers;
}

} // namespace payments
