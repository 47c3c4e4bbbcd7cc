#pragma once

#include "documentdata/certificateentry.h"
#include "documentdata/documenttexts.h"
#include "documentdata/sponsorletter.h"
#include "payments/ledger.h"
#include "sponsoring/settlement.h"

#include <vector>

namespace documents {

// One entry per participant of the settlement, by number; RenderCertificates leaves out those
// without a counted lap. The amount is given only when a Sponsorenliste is loaded, so a
// certificate never shows "0,00 €" for a run without sponsors.
std::vector<CertificateEntry> CertificateEntries(const sponsoring::Settlement &settlement, bool sponsorListLoaded);

// One letter per sponsor, in the order the sponsor first appears in the Sponsorenliste, with its
// pledges in list order. A sponsor is its name together with its address, both compared exactly:
// equal names with different addresses are two sponsors, equal names without an address one.
std::vector<SponsorLetter> SponsorLetters(const sponsoring::Settlement &settlement);

// The letters of an event: as SponsorLetters, each with its sponsor's reference from the
// ledger and, when a payee is given and the total is above 0, the payment code for the total.
std::vector<SponsorLetter> EventSponsorLetters(const sponsoring::Settlement &settlement, const payments::Ledger &ledger,
                                               const DocumentTexts &texts);

// One reminder per sponsor whose status is "offen" or "teilweise", by number, with what has
// come in and the payment code for the open amount.
std::vector<SponsorLetter> PaymentReminders(const sponsoring::Settlement &settlement, const payments::Ledger &ledger,
                                            const DocumentTexts &texts);

} // namespace documents
