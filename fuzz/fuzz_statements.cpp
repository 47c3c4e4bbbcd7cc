// Arbitrary bytes through the statement readers (CAMT, ZIP, bank CSV), the merge, the matching
// and the payment tables.
//
// Input: the file, byte for byte. A refused file must raise platform::AppError; a file taken
// must give only bookings its checks allow, and the ledger built from it must add up.
#include "payments/ledger.h"
#include "payments/paymenttables.h"
#include "payments/statementfile.h"
#include "platform/errors.h"

#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

std::vector<payments::SponsorDue> sponsors()
{
    std::vector<payments::SponsorDue> dues;
    for (int number = 1; number <= 20; ++number)
        dues.push_back({number, QStringLiteral("Sponsor %1").arg(number), QString(), number * 100});
    dues.push_back({9999, QStringLiteral("Letzter"), QString(), 0});
    return dues;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    std::vector<payments::Statement> statements;
    try {
        statements = payments::ReadStatementFile(bytes, QStringLiteral("auszug"));
    } catch (const platform::AppError &e) {
        require(!e.message().isEmpty());
        return 0;
    }
    require(!statements.empty());
    sponsoring::Cents total = 0;
    for (const payments::Statement &statement : statements) {
        for (const payments::Booking &b : statement.bookings) {
            require(b.date.isValid());
            // Below 0 only for money taken back; never 0.
            require(b.amount != 0 && b.amount >= -payments::MaxBookingAmount && b.amount <= payments::MaxBookingAmount);
            require(b.detail >= 0);
            require(b.name == b.name.trimmed() && b.text == b.text.trimmed());
            total += b.amount < 0 ? -b.amount : b.amount;
        }
    }
    // Read twice, every booking is there once.
    std::vector<payments::Statement> twice = statements;
    twice.insert(twice.end(), statements.begin(), statements.end());
    require(payments::NewBookingCount(statements, statements) == 0);
    const std::vector<payments::EventBooking> merged = payments::MergeStatements(twice);
    for (std::size_t i = 1; i < merged.size(); ++i)
        require(merged[i - 1].booking.date <= merged[i].booking.date);

    payments::Ledger ledger(QStringLiteral("K7Q2"), sponsors(), statements);
    sponsoring::Cents paid = 0;
    for (const payments::SponsorAccount &account : ledger.sponsors())
        paid += account.paid;
    sponsoring::Cents matched = 0; // what all shares move, taken back or paid
    sponsoring::Cents net = 0;     // what they add up to
    for (const payments::LedgerBooking &b : ledger.bookings()) {
        require((b.assignment == payments::Assignment::Reference) == (b.named.size() == 1));
        for (const payments::Share &share : b.shares) {
            net += share.amount;
            matched += share.amount < 0 ? -share.amount : share.amount;
        }
    }
    require(paid == net && matched <= total);
    const std::vector<sponsoring::NamedBytes> tables = payments::EncodePaymentsCsv(ledger);
    require(tables.size() == 2 && tables[1].bytes.count("\r\n") >= qsizetype(ledger.bookings().size()) + 1);
    return 0;
}
