#pragma once

#include "payments/eventledger.h"
#include "payments/ledger.h"
#include "sponsoring/lists.h"
#include "sponsoring/money.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>

#include <vector>

namespace payments {

// One sponsor's share of one booking of the ledger: what a receipt covers, so that it is never
// certified twice.
struct GiftId {
    QString key; // EventBooking::key
    int occurrence = 0;
    int sponsor = 0;
    friend bool operator==(const GiftId &, const GiftId &) = default;
};
size_t qHash(const GiftId &id, size_t seed = 0);

// A payment as a receipt lists it, "Tag der Zuwendung" being the booking day.
struct Gift {
    GiftId id;
    QDate date;
    sponsoring::Cents amount = 0;
    QString payer; // as the bank names the payer; empty for cash
};

// What the treasurer decided and what receipts already cover.
struct CertifyRules {
    // Sponsors marked "Firma (Sponsoring)": they get an invoice, never a receipt.
    QSet<int> companies;
    // Payments whose payer shares no word with the sponsor, confirmed as the sponsor's gift.
    QSet<GiftId> confirmedPayers;
    // Covered by receipts that are not cancelled.
    QSet<GiftId> certified;
};

// One receipt that is due: a single receipt for one gift, a Sammelbestätigung for several.
struct DueReceipt {
    int sponsor = 0;
    QString name;
    QString address;
    std::vector<Gift> gifts;    // by date, each above 0 after money taken back
    std::vector<GiftId> covers; // every share it settles: its gifts and the money taken back
    sponsoring::Cents total() const;
    QDate firstDay() const { return gifts.front().date; }
    QDate lastDay() const { return gifts.back().date; }
};

// A payment that waits for the treasurer, or money taken back that no open payment balances.
struct HeldBackGift {
    int sponsor = 0;
    QString name;
    Gift gift;
};

struct Certifiable {
    std::vector<DueReceipt> due;            // by sponsor number
    std::vector<HeldBackGift> payerDiffers; // "Zahler weicht vom Sponsor ab", by sponsor, then date
    // Money taken back that no open payment balances: its payment is certified already (that
    // receipt states too much and is to be cancelled) or waits for the treasurer. The amount is
    // what is left unbalanced, below 0.
    std::vector<HeldBackGift> unbalancedReversals;
};

// The numbers of the sponsors the Sponsorenliste marks "Firma" in column Art (in any of their
// rows), by the event's numbers; a sponsor without a number is left out.
QSet<int> CompanySponsors(const sponsoring::SponsorList &list, const std::vector<NumberedName> &numbers);

// Per sponsor of the ledger's list, the money that arrived and is not certified yet: the shares
// assigned to it (transfers, cash), less the money taken back (negative shares). A reversal
// cancels the payment of its amount made on or before its day; what no such payment balances
// is taken from the latest payments. Companies are left out; a payment whose payer name shares
// no word with the sponsor's name waits until confirmed.
Certifiable WhatMayBeCertified(const Ledger &ledger, const CertifyRules &rules);

} // namespace payments
