/*
 * Matches bank bookings and cash entries to sponsors and keeps what each sponsor has paid. The
 * constructor indexes sponsors and manual assignments, merges the statements, matches each booking
 * and finally sums the accounts; later changes to an assignment match that booking again and
 * repeat the sum. An assignment by hand outranks a reference in the purpose, and a booking that
 * names no sponsor or several gets no shares by itself. Manual assignments are tied to a booking's
 * key and occurrence, not to its position in the list. The free functions total the pledges per
 * sponsor and compare names for search and suggestions.
 */
#include "payments/ledger.h"

#include "payments/reference.h"
#include "platform/errors.h"

#include <QPair>
#include <QSet>

#include <algorithm>

namespace payments {

namespace {

// The builtin returns true when the sum does not fit, so an overflow throws instead of wrapping
// round to a false balance.
sponsoring::Cents checkedAdd(sponsoring::Cents a, sponsoring::Cents b)
{
    sponsoring::Cents sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        throw platform::ConversionError(QStringLiteral("Die Summe der Beträge ist zu groß."));
    return sum;
}

// Letters that no decomposition takes apart, as banks write them: "Yılmaz" as "Yilmaz".
QString withPlainLetters(QStringView name)
{
    // Case folding comes first, so the table needs the small letters only.
    QString text = name.toString().toCaseFolded();
    static constexpr std::pair<char16_t, char16_t> plain[] = {{u'ı', u'i'}, {u'ł', u'l'}, {u'ø', u'o'}, {u'đ', u'd'}};
    for (const auto &[from, to] : plain)
        text.replace(QChar(from), QChar(to));
    return text;
}

// A name's words in both spellings a bank may have made of an umlaut ("roessler" and
// "rossler"), as two lists that split alike unless a one-letter word falls away in the second.
std::pair<QStringList, QStringList> spellings(QStringView name)
{
    const QString text = withPlainLetters(name);
    QString stripped = text;
    // Only the second text loses its umlauts: "müller" becomes "muller" here, while the first list
    // is built from the text with "ü" still in it.
    stripped.replace(u'ä', u'a').replace(u'ö', u'o').replace(u'ü', u'u');
    return {NameWords(text), NameWords(stripped)};
}

QSet<QString> wordForms(QStringView name)
{
    const auto [expanded, stripped] = spellings(name);
    // Both spellings go into one set, so a single lookup finds a word whichever way it was
    // written.
    QSet<QString> forms(expanded.begin(), expanded.end());
    forms.unite(QSet<QString>(stripped.begin(), stripped.end()));
    return forms;
}

// The words of a name that another name holds in either form, each word counted once.
int sharedWords(QStringView name, const QSet<QString> &otherForms)
{
    const auto [expanded, stripped] = spellings(name);
    // Index i means the same word in both lists only while they are equally long. Once a word has
    // dropped out of the second, later indexes would pair different words, so only the first
    // spelling is compared.
    const bool alike = stripped.size() == expanded.size();
    QSet<QString> counted;
    for (qsizetype i = 0; i < expanded.size(); ++i) {
        if (counted.contains(expanded[i]))
            continue;
        // The first spelling is what gets counted, so a word found in both spellings still adds
        // one.
        if (otherForms.contains(expanded[i]) || (alike && otherForms.contains(stripped[i])))
            counted.insert(expanded[i]);
    }
    return int(counted.size());
}

// The whole numbers standing on their own in a text: not part of an amount or a date
// ("20,00", "01.07.2026") nor glued to letters ("K7Q2").
QSet<int> standaloneNumbers(QStringView text)
{
    QSet<int> numbers;
    for (qsizetype i = 0; i < text.size();) {
        if (!text[i].isDigit()) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < text.size() && text[i].isDigit())
            ++i;
        // Tells whether the character next to the digits ties them to something longer. In "20,00"
        // the comma has a digit beyond it, so neither 20 nor 00 stands alone; in "Nummer 17." the
        // full stop has none, so 17 does.
        const auto joins = [&text](qsizetype at, qsizetype next) {
            if (at < 0 || at >= text.size())
                return false;
            const QChar c = text[at];
            if (c.isLetterOrNumber())
                return true;
            return (c == u',' || c == u'.') && next >= 0 && next < text.size() && text[next].isDigit();
        };
        // Runs of more than six digits are skipped, which also keeps the value well within an int.
        if (joins(start - 1, start - 2) || joins(i, i + 1) || i - start > 6)
            continue;
        numbers.insert(text.sliced(start, i - start).toInt());
    }
    return numbers;
}

// Whether m is stored for the booking or for another download's copy of it.
bool isFor(const ManualAssignment &m, const EventBooking &entry)
{
    // Key and occurrence must fit together; the same key with another occurrence is another
    // booking.
    if (m.occurrence == entry.occurrence && m.key == entry.key)
        return true;
    for (const auto &[key, occurrence] : entry.aliases) {
        if (m.occurrence == occurrence && m.key == key)
            return true;
    }
    return false;
}

} // namespace

QString SearchForm(QStringView text)
{
    // Holds both spellings, so a query in either one can be found in it. SearchQuery gives only
    // the first: typed as "muller" it meets the second half, typed as "Müller" the first.
    const auto [expanded, stripped] = spellings(text);
    return expanded.join(u' ') + QStringLiteral(" | ") + stripped.join(u' ');
}

QString SearchQuery(QStringView text)
{
    return spellings(text).first.join(u' ');
}

// One point for each word the sponsor shares with the payer, plus a single point if the booking
// points to a runner or names the sponsor's reference. Payer "Klaus Weber" for a sponsor of that
// name, with the runner's number in the purpose, gives 2 + 1 = 3.
int SuggestionFit(const SponsorAccount &account, const Booking &booking, bool referenceNamed)
{
    int fit = sharedWords(account.sponsor, wordForms(booking.name));
    bool runnerNamed = referenceNamed;
    if (!runnerNamed && !account.runners.empty()) {
        const QSet<int> numbers = standaloneNumbers(booking.text);
        const QSet<QString> purposeWords = wordForms(booking.text);
        for (const SponsoredRunner &runner : account.runners) {
            const qsizetype words = NameWords(runner.name).size();
            // All words of the runner's name must occur in the purpose. The test for words > 0
            // keeps a runner without a name from matching every purpose, as 0 shared words would
            // equal 0.
            if (numbers.contains(runner.number) || (words > 0 && sharedWords(runner.name, purposeWords) == words)) {
                runnerNamed = true;
                break;
            }
        }
    }
    return fit + (runnerNamed ? 1 : 0);
}

std::vector<SponsorTotal> SponsorTotals(const sponsoring::Settlement &settlement)
{
    std::vector<SponsorTotal> totals;
    // Holds positions, not pointers, because totals grows and may move its elements.
    QHash<QPair<QString, QString>, std::size_t> indexOf;
    for (const sponsoring::PledgeResult &result : settlement.pledges) {
        const QPair<QString, QString> key(result.pledge.sponsor, result.pledge.address);
        auto found = indexOf.constFind(key);
        if (found == indexOf.constEnd()) {
            // The size before the push is the position the new total is about to take.
            found = indexOf.insert(key, totals.size());
            totals.push_back({result.pledge.sponsor, result.pledge.address, 0});
        }
        SponsorTotal &total = totals[*found];
        total.amount = checkedAdd(total.amount, result.amount);
        // The outer trim removes the joining blank when first name or name is empty.
        const SponsoredRunner runner{result.pledge.number,
                                     (result.firstName.trimmed() + u' ' + result.name.trimmed()).trimmed()};
        // Several pledges for the same runner add to the amount but list the runner once.
        if (std::find(total.runners.begin(), total.runners.end(), runner) == total.runners.end())
            total.runners.push_back(runner);
    }
    return totals;
}

std::vector<SponsorDue> NumberInOrder(const std::vector<SponsorTotal> &totals)
{
    std::vector<SponsorDue> dues;
    dues.reserve(totals.size());
    for (const SponsorTotal &total : totals)
        dues.push_back({int(dues.size()) + 1, total.sponsor, total.address, total.amount, total.runners});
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
    // Leaves the switch for the return below, which thus also serves a value outside the enum.
    case PaymentStatus::Partial:
        break;
    }
    return QStringLiteral("teilweise");
}

QString ShownAssignment(const LedgerBooking &booking)
{
    // The sign decides before the assignment, so money taken back reads the same whether matched
    // by reference or by hand.
    if (booking.entry.booking.amount < 0)
        return QStringLiteral("Rückbuchung");
    return AssignmentText(booking.assignment);
}

PaymentStatus StatusOf(sponsoring::Cents amount, sponsoring::Cents paid)
{
    // Must precede the test for equality, which would call a sponsor owing nothing "bezahlt". With
    // nothing due and 5 € paid, the result is Overpaid.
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
        // The index leads from a number to one account, so a second sponsor with the same number
        // would make payments ambiguous.
        if (sponsorIndex_.contains(due.number))
            throw platform::ConversionError(
                QStringLiteral("Die Sponsornummer %1 ist mehrfach vergeben.").arg(QString::number(due.number)));
        SponsorAccount account;
        account.number = due.number;
        account.reference = PrintedReference(SponsorReference(eventCode_, due.number));
        account.sponsor = std::move(due.sponsor);
        account.address = std::move(due.address);
        account.amount = due.amount;
        account.runners = std::move(due.runners);
        sponsorIndex_.insert(account.number, sponsors_.size());
        sponsors_.push_back(std::move(account));
    }
    // match() looks assignments up in this index, so it has to be built before the loop over the
    // bookings.
    indexManual();
    std::vector<EventBooking> merged = MergeStatements(statements);
    bookings_.reserve(merged.size());
    for (EventBooking &entry : merged) {
        LedgerBooking booking;
        // Reads the text before entry is moved away below. Numbers the list does not hold are
        // dropped, so a purpose naming one known and one unknown sponsor still counts as clear.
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
            // Cash entries do not go through match(), which would clear their shares; the sponsor
            // is known from the payment itself.
            booking.assignment = Assignment::Cash;
            booking.cashId = payment.id;
            booking.receivedBy = payment.receivedBy;
            booking.entry.booking.date = payment.date;
            booking.entry.booking.amount = payment.amount;
            // If the number is not in the list, the name stays empty and the share is kept, but it
            // counts for no account.
            if (const SponsorAccount *account = sponsor(payment.sponsor))
                booking.entry.booking.name = account->sponsor;
            booking.entry.booking.text = CashBookingText(payment);
            // Never equal to a bank booking's key, which starts with "R" or "C".
            booking.entry.key = QStringLiteral("B\t") + QString::number(payment.id);
            booking.shares.push_back({payment.sponsor, payment.amount});
            bookings_.push_back(std::move(booking));
        }
        // Cash was appended at the end and has to be sorted in by date. Being stable, the sort
        // leaves bank bookings ahead of cash of the same day.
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

// Guards assign() and markNoSponsorPayment(), as cash takes its shares from the payment and not
// from manual_.
void Ledger::refuseCash(const LedgerBooking &booking)
{
    if (booking.isCash())
        throw platform::ConversionError(
            QStringLiteral("Eine Barzahlung gehört schon zu ihrem Sponsor; sie lässt sich nur entfernen."));
}

void Ledger::setManual(LedgerBooking &target, ManualAssignment manual)
{
    // Removes earlier assignments under the booking's own key and under its aliases, so the new
    // one is the only one left for it. Erasing shifts positions in manual_, which is why the index
    // is rebuilt before match() uses it.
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
    // If key and occurrence are stored twice, the later assignment wins.
    for (std::size_t i = 0; i < manual_.size(); ++i)
        manualIndex_.insert({manual_[i].key, manual_[i].occurrence}, i);
}

const ManualAssignment *Ledger::manualFor(const EventBooking &entry) const
{
    // The booking's own key goes first; aliases are tried in order, and only until one is found.
    auto found = manualIndex_.constFind({entry.key, entry.occurrence});
    // An assignment made while another download's copy of the transfer stood for it.
    for (auto alias = entry.aliases.begin(); found == manualIndex_.constEnd() && alias != entry.aliases.end(); ++alias)
        found = manualIndex_.constFind({alias->first, alias->second});
    return found == manualIndex_.constEnd() ? nullptr : &manual_[*found];
}

void Ledger::match(LedgerBooking &booking) const
{
    // match() runs again after each change, so shares of the previous result must go first.
    booking.shares.clear();
    if (const ManualAssignment *manual = manualFor(booking.entry)) {
        booking.assignment = manual->noSponsorPayment ? Assignment::NoSponsorPayment : Assignment::Manual;
        if (!manual->noSponsorPayment)
            booking.shares = manual->shares;
    } else if (booking.named.size() == 1) {
        // The single named sponsor gets the whole amount, below 0 for money taken back.
        booking.assignment = Assignment::Reference;
        booking.shares.push_back({booking.named.front(), booking.entry.booking.amount});
    } else {
        booking.assignment = booking.named.empty() ? Assignment::Unassigned : Assignment::Ambiguous;
    }
}

// Sums everything afresh from the shares, so nothing of a replaced assignment remains in an
// account. The status is set in a second pass, once every sum is complete.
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
    // All checks come before setManual(), so a refused assignment leaves the ledger as it was. An
    // index out of range already throws in at() above.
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
    // Empty shares with the flag set: match() then records the decision and gives the amount to
    // nobody.
    setManual(target, {target.entry.key, target.entry.occurrence, {}, true});
}

bool Ledger::unassign(std::size_t booking)
{
    LedgerBooking &target = bookings_.at(booking);
    if (target.isCash())
        return false;
    // Also finds an assignment stored under an alias. Returns false for cash and where nothing was
    // assigned by hand.
    const auto removed =
        std::erase_if(manual_, [&target](const ManualAssignment &m) { return isFor(m, target.entry); });
    if (removed == 0)
        return false;
    indexManual();
    // The booking falls back to what its text says, so one with a single reference goes to that
    // sponsor again.
    match(target);
    recomputeAccounts();
    return true;
}

std::vector<int> Ledger::suggestions(std::size_t booking) const
{
    std::vector<int> numbers;
    const LedgerBooking &target = bookings_.at(booking);
    // Only bookings still waiting for a decision get suggestions: those without a reference and
    // those naming several sponsors.
    if (!target.shares.empty() || target.assignment == Assignment::NoSponsorPayment)
        return numbers;
    struct Candidate {
        int fit;
        bool sameOpen;
        int number;
    };
    std::vector<Candidate> candidates;
    for (const SponsorAccount &account : sponsors_) {
        // In an ambiguous booking the sponsors it names gain a point here, so each of them is a
        // candidate even if the payer's name fits none.
        const bool named = std::find(target.named.begin(), target.named.end(), account.number) != target.named.end();
        const int fit = SuggestionFit(account, target.entry.booking, named);
        if (fit > 0)
            candidates.push_back({fit, account.open() == target.entry.booking.amount, account.number});
    }
    // Best fit first; among equals, a sponsor whose open amount is exactly the booking's.
    // Remaining ties keep the order of the sponsor numbers, as the sort is stable.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        if (a.fit != b.fit)
            return a.fit > b.fit;
        return a.sameOpen && !b.sameOpen;
    });
    for (std::size_t i = 0; i < candidates.size() && i < MaxSuggestions; ++i)
        numbers.push_back(candidates[i].number);
    return numbers;
}

} // namespace payments
