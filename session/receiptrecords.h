#pragma once

#include "event/eventdata.h"
#include "payments/certifiable.h"
#include "payments/ledger.h"
#include "payments/receiptregister.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace session {

class EventSession;

// The register of donation receipts as the event keeps it, and back.
std::vector<payments::IssuedReceipt> FromStored(const std::vector<event::StoredReceipt> &stored);
std::vector<event::StoredReceipt> ToStored(const std::vector<payments::IssuedReceipt> &issued);

// The event's settings that hold the treasurer's decisions on receipts beyond the lists: the
// sponsors ticked "Firma (Sponsoring)" (sponsor numbers, separated by ","), and the payments
// whose payer differs from the sponsor, confirmed as the sponsor's gift (a JSON array of
// objects {"key": booking key, "occurrence": n, "sponsor": number}; a booking key holds TABs).
namespace receiptkeys {
inline constexpr QStringView CompanySponsors = u"receipt_company_sponsors";
inline constexpr QStringView ConfirmedPayers = u"receipt_confirmed_payers";
} // namespace receiptkeys

// The sponsors ticked "Firma (Sponsoring)" in the event's settings, and the setting's value for
// a set of them (ascending numbers).
QSet<int> TickedCompanies(const QMap<QString, QString> &settings);
QString TickedCompaniesText(const QSet<int> &companies);

// The payments confirmed as the sponsor's gift although the payer differs, and the setting's
// value for them.
QSet<payments::GiftId> ConfirmedPayers(const QMap<QString, QString> &settings);
QString ConfirmedPayersText(const QSet<payments::GiftId> &confirmed);

// The tick "Firma (Sponsoring)" of a sponsor, and a payment confirmed as the sponsor's gift
// although the payer differs: kept in the session's settings, written first.
void SetCompanyTicked(EventSession &session, int sponsor, bool company);
void ConfirmPayer(EventSession &session, const payments::GiftId &gift);

// What may be certified in the event, by the same rules for the window and the batch tool:
// companies (column Art of the Sponsorenliste, or ticked in the session's settings), payers
// confirmed there, and the payments the valid receipts of issued cover.
payments::Certifiable DueForCertification(const EventSession &session, const payments::Ledger &ledger,
                                          const std::vector<payments::IssuedReceipt> &issued);

// "Warnung: …" lines for what is held back or left out when receipts are issued.
QStringList ReceiptWarnings(const payments::Certifiable &due, const QStringList &withoutAddress);

} // namespace session
