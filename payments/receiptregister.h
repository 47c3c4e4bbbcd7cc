#pragma once

#include "payments/certifiable.h"
#include "sponsoring/money.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace payments {

// A receipt the club has issued, as the event keeps it: nothing is certified twice while it is
// not cancelled; cancelled, it stays in the register and its payments are free again.
struct IssuedReceipt {
    QString number; // "2026-0001"
    QDate issued;
    int sponsor = 0;
    QString name;
    sponsoring::Cents total = 0;
    QDate firstDay; // Tag der Zuwendung, or the Sammelbestätigung's period
    QDate lastDay;
    bool collective = false;
    std::vector<GiftId> covers;
    QString replaces;  // the number of the cancelled receipt it replaces; empty: none
    QByteArray pdf;    // the club's copy, marked "Kopie"
    QDate cancelledOn; // null: valid
    QString cancelReason;
    bool cancelled() const { return cancelledOn.isValid(); }
};

// The payments the valid receipts cover.
QSet<GiftId> CertifiedGifts(const std::vector<IssuedReceipt> &issued);

// The numbers of the next count receipts issued on issueDate: the year of issue, a hyphen and
// a counter of four digits (more when it outgrows them) that goes on from the highest of the
// event, also across years: "2026-0001", "2026-0002", ..., "2027-0003".
QStringList NextReceiptNumbers(const std::vector<IssuedReceipt> &issued, const QDate &issueDate, int count);

// The cancelled receipt of the same sponsor a new receipt for these payments replaces: the
// latest whose payments it covers in part; empty when there is none.
QString ReplacedReceipt(const std::vector<IssuedReceipt> &issued, const DueReceipt &due);

// Cancels the receipt of that number: reason required (trimmed, not empty), not cancelled yet.
// Throws platform::ConversionError with a German message otherwise; changes nothing then.
void CancelReceipt(std::vector<IssuedReceipt> &issued, const QString &number, const QString &reason, const QDate &day);

// "Einzelbestätigung" or "Sammelbestätigung".
QString ReceiptKindText(bool collective);

// zuwendungen.csv as rows, header first (Nr;Datum;Sponsornummer;Sponsor;Betrag;Zeitraum;Art;
// Storniert;Grund), in the order of issue; amounts as "120,50", dates as TT.MM.JJJJ, the period
// "TT.MM.JJJJ bis TT.MM.JJJJ" (one day alone), text fields formula-guarded.
std::vector<QStringList> ReceiptRegisterRows(const std::vector<IssuedReceipt> &issued);

// The same as the program's own table format (UTF-8 with byte-order mark, ";", CR LF).
QByteArray EncodeReceiptRegister(const std::vector<IssuedReceipt> &issued);

// The message when nothing is due.
QString NothingToCertifyText();

} // namespace payments
