/*
 * Works out which money a sponsor gave may go on a receipt. The ledger's shares are gathered per
 * sponsor, reversals cancel payments of equal amount, payments from a differing payer are held
 * back, and the remaining reversals reduce the latest payments left. That order matters: a
 * cancelled payment never waits for confirmation, and a waiting one is never reduced. Each receipt
 * lists the ids of the shares it settles, so a run given them in rules.certified skips them.
 */
#include "payments/certifiable.h"

#include "payments/matching.h"

#include <QHashFunctions>
#include <QPair>

#include <algorithm>

namespace payments {

// Mixes the same three fields that operator== compares. The sponsor belongs to them because a
// booking split between two sponsors gives two ids.
size_t qHash(const GiftId &id, size_t seed)
{
    return qHashMulti(seed, id.key, id.occurrence, id.sponsor);
}

sponsoring::Cents DueReceipt::total() const
{
    sponsoring::Cents sum = 0;
    for (const Gift &gift : gifts)
        sum += gift.amount;
    return sum;
}

namespace {

bool byDay(const Gift &a, const Gift &b)
{
    return a.date < b.date;
}

} // namespace

QSet<int> CompanySponsors(const sponsoring::SponsorList &list, const std::vector<NumberedName> &numbers)
{
    QHash<QPair<QString, QString>, int> numberOf;
    for (const NumberedName &name : numbers)
        numberOf.insert({name.sponsor, name.address}, name.number);
    QSet<int> companies;
    // One marked row is enough, even if other rows of the same sponsor are not marked.
    for (const sponsoring::Pledge &pledge : list.pledges) {
        if (!pledge.company)
            continue;
        if (const auto it = numberOf.constFind({pledge.sponsor, pledge.address}); it != numberOf.constEnd())
            companies.insert(*it);
    }
    return companies;
}

Certifiable WhatMayBeCertified(const Ledger &ledger, const CertifyRules &rules)
{
    // The open shares of each sponsor, in booking order (by date).
    QHash<int, std::vector<Gift>> open;
    for (const LedgerBooking &booking : ledger.bookings()) {
        for (const Share &share : booking.shares) {
            if (share.amount == 0 || rules.companies.contains(share.sponsor) || !ledger.sponsor(share.sponsor))
                continue;
            Gift gift{{booking.entry.key, booking.entry.occurrence, share.sponsor},
                      booking.entry.booking.date,
                      share.amount,
                      booking.entry.booking.name};
            // A certified payment is gone from here on, so a later reversal of it can no longer
            // cancel it.
            if (rules.certified.contains(gift.id)) {
                continue;
            }
            open[share.sponsor].push_back(std::move(gift));
        }
    }
    Certifiable result;
    // The ledger keeps its accounts sorted by number, which gives the result its order.
    for (const SponsorAccount &account : ledger.sponsors()) {
        const auto found = open.constFind(account.number);
        if (found == open.constEnd())
            continue;
        std::vector<Gift> gifts;
        std::vector<Gift> reversals;
        for (const Gift &gift : *found)
            (gift.amount > 0 ? gifts : reversals).push_back(gift);
        std::stable_sort(gifts.begin(), gifts.end(), byDay);
        std::stable_sort(reversals.begin(), reversals.end(), byDay);
        std::vector<GiftId> settled;
        // A reversal first cancels the latest payment of its amount made before it.
        std::vector<Gift> rest;
        for (const Gift &reversal : reversals) {
            // Searching from the back of the date order finds the latest match. With 20 € paid on
            // 1 and on 5 May, a reversal of 20 € on 3 May cancels the payment of 1 May.
            auto match = std::find_if(gifts.rbegin(), gifts.rend(), [&](const Gift &gift) {
                return gift.amount == -reversal.amount && gift.date <= reversal.date;
            });
            if (match == gifts.rend()) {
                rest.push_back(reversal);
                continue;
            }
            settled.push_back(reversal.id);
            settled.push_back(match->id);
            // A reverse iterator's base() lies one past its element, so the step by one is needed
            // to erase the match itself.
            gifts.erase(std::next(match).base());
        }
        std::vector<HeldBackGift> held;
        std::vector<Gift> certifiable;
        for (const Gift &gift : gifts) {
            // A blank payer is no reason to wait.
            const bool differs = !gift.payer.trimmed().isEmpty() && !NamesShareWord(account.sponsor, gift.payer)
                && !rules.confirmedPayers.contains(gift.id);
            if (differs)
                held.push_back({account.number, account.sponsor, gift});
            else
                certifiable.push_back(gift);
        }
        // What no payment of equal amount balances comes off the latest payments.
        for (const Gift &reversal : rest) {
            // With gifts of 30 € and 50 € and a reversal of 60 €, the 50 € are used up and
            // settled, and the 30 € shrink to 20 €.
            sponsoring::Cents left = -reversal.amount;
            while (left > 0 && !certifiable.empty()) {
                Gift &latest = certifiable.back();
                const sponsoring::Cents taken = std::min(left, latest.amount);
                latest.amount -= taken;
                left -= taken;
                if (latest.amount == 0) {
                    settled.push_back(latest.id);
                    certifiable.pop_back();
                }
            }
            // An unbalanced reversal is reported with its rest only and is not settled, so it
            // comes up again in the next run.
            if (left > 0) {
                Gift shown = reversal;
                shown.amount = -left;
                result.unbalancedReversals.push_back({account.number, account.sponsor, shown});
            } else {
                settled.push_back(reversal.id);
            }
        }
        result.payerDiffers.insert(result.payerDiffers.end(), held.begin(), held.end());
        // Without a gift there is no receipt to carry the settled ids; the same shares are
        // balanced afresh next time.
        if (certifiable.empty())
            continue;
        DueReceipt receipt{account.number, account.sponsor, account.address, certifiable, {}};
        // Ids cover whole shares, so a gift reduced above counts as fully covered.
        for (const Gift &gift : certifiable)
            receipt.covers.push_back(gift.id);
        receipt.covers.insert(receipt.covers.end(), settled.begin(), settled.end());
        result.due.push_back(std::move(receipt));
    }
    return result;
}

} // namespace payments
