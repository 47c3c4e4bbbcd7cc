/*
 * Checks cash payments, words the text their bookings carry, and reads a whole list of them from
 * bytes. The list reader decodes the bytes, hands the text to sponsoring::ReadListRecords and
 * deals with header and rows in one callback: the header call stores the column positions, and
 * each row call uses them. A row is parsed field by field and then put through the same check as a
 * single payment. Any failure leaves by exception, so a partly read list is never returned.
 */
#include "payments/cash.h"

#include "payments/bookings.h"
#include "payments/reference.h"
#include "platform/errors.h"
#include "sponsoring/listreader.h"

#include <QRegularExpression>

namespace payments {

namespace {

// Besides the usual line ends this catches vertical tab, form feed, NEL (U+0085) and the Unicode
// line and paragraph separators, which also start a new line when text is shown.
bool hasLineBreak(QStringView text)
{
    for (const QChar c : text) {
        if (c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar(0x2028)
            || c == QChar(0x2029))
            return true;
    }
    return false;
}

// The error comes by value, so a ConversionError passed in is thrown on as a plain AppError
// carrying the position.
[[noreturn]] void failAt(platform::AppError error, const QString &path, qint64 line, qint64 row)
{
    error.setPosition({path, line, row});
    throw error;
}

} // namespace

void CheckCashPayment(const CashPayment &payment)
{
    if (payment.sponsor < 1 || payment.sponsor > MaxSponsorNumber)
        throw platform::ConversionError(
            QStringLiteral("%1 ist keine gültige Sponsornummer.").arg(QString::number(payment.sponsor)));
    if (payment.amount <= 0 || payment.amount > MaxBookingAmount)
        throw platform::ConversionError(QStringLiteral("Der Betrag einer Barzahlung muss über 0,00 € liegen."));
    if (!payment.date.isValid())
        throw platform::ConversionError(QStringLiteral("Die Barzahlung hat kein gültiges Datum."));
    // The length is taken untrimmed and in UTF-16 units. An empty receiver passes.
    if (payment.receivedBy.size() > MaxReceivedByCharacters || hasLineBreak(payment.receivedBy))
        throw platform::ConversionError(
            QStringLiteral("\"Angenommen von\" darf höchstens %1 Zeichen in einer Zeile haben.")
                .arg(MaxReceivedByCharacters));
}

QString CashBookingText(const CashPayment &payment)
{
    // A receiver of nothing but blanks counts as none.
    const QString by = payment.receivedBy.trimmed();
    return by.isEmpty() ? QStringLiteral("Barzahlung") : QStringLiteral("Barzahlung, angenommen von ") + by;
}

std::optional<QDate> ParseCashDate(QStringView text)
{
    // "7.6.2026" and "07.06.2026" both match; "7.6.26" does not, as the year needs four digits.
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,2})\\.([0-9]{1,2})\\.([0-9]{4})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // QDate wants year, month, day, hence the captures in reverse. "31.02.2026" fits the pattern
    // and only fails at isValid().
    const QDate date(match.capturedView(3).toInt(), match.capturedView(2).toInt(), match.capturedView(1).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::vector<CashPayment> ReadCashPayments(QByteArrayView bytes, const QString &path, const QSet<int> &sponsors)
{
    QString text;
    try {
        text = sponsoring::DecodeListBytes(bytes);
    } catch (platform::AppError &error) {
        // Undecodable bytes have no rows yet, so the error points at the start of the file.
        failAt(error, path, 1, 1);
    }
    std::vector<CashPayment> payments;
    // Set by the header call of the callback below and read by each row call. The first three are
    // required; receivedBy stays negative when its column is missing.
    qsizetype number = -1, amount = -1, date = -1, receivedBy = -1;
    // Gives the position of a column or throws at the header. Without a header its line and row
    // are 0, so both are raised to 1.
    const auto require = [&path](const sponsoring::ListTable &table, QStringView name) {
        const qsizetype column = table.column(name);
        if (column < 0)
            failAt(platform::AppError(QStringLiteral("Die Spalte ''%1'' fehlt.").arg(name)), path,
                   std::max<qint64>(table.headerLine, 1), std::max<qint64>(table.headerRow, 1));
        return column;
    };
    sponsoring::ListTable table;
    try {
        table = sponsoring::ReadListRecords(
            text, [&](const sponsoring::ListTable &header, const sponsoring::ListRecord *record) {
                // A null record marks the call for the header.
                if (!record) {
                    number = require(header, u"Sponsornummer");
                    amount = require(header, u"Betrag");
                    date = require(header, u"Datum");
                    receivedBy = header.column(u"Angenommen von");
                    return;
                }
                // Always throws, and the rows rely on it: *reading.cents and *day below are only
                // reached when they hold a value.
                const auto fail = [&](const QString &message) {
                    failAt(platform::ConversionError(message), path, record->line, record->row);
                };
                CashPayment payment;
                const QString numberText = record->field(number);
                bool ok = false;
                const int n = numberText.toInt(&ok);
                // toInt() accepts a sign, so "+7" would pass as 7 without the two extra tests.
                if (!ok || numberText.startsWith(u'+') || numberText.startsWith(u'-') || n < 1 || n > MaxSponsorNumber)
                    fail(QStringLiteral("''%1'' ist keine gültige Sponsornummer (1 bis %2).")
                             .arg(numberText, QString::number(MaxSponsorNumber)));
                if (!sponsors.contains(n))
                    fail(QStringLiteral("Einen Sponsor mit der Nummer %1 gibt es in der Veranstaltung nicht.").arg(n));
                payment.sponsor = n;
                const QString amountText = record->field(amount);
                const sponsoring::AmountReading reading = sponsoring::ReadAmount(amountText);
                if (!reading.cents)
                    fail(QStringLiteral("''%1'' in Spalte \"Betrag\" ist kein gültiger Betrag: %2.")
                             .arg(amountText, reading.problem));
                if (*reading.cents == 0)
                    fail(QStringLiteral("Der Betrag einer Barzahlung muss über 0,00 € liegen."));
                payment.amount = *reading.cents;
                const QString dateText = record->field(date);
                const std::optional<QDate> day = ParseCashDate(dateText);
                if (!day)
                    fail(QStringLiteral("''%1'' in Spalte \"Datum\" ist kein gültiges Datum (TT.MM.JJJJ).")
                             .arg(dateText));
                payment.date = *day;
                payment.receivedBy = record->field(receivedBy).trimmed();
                try {
                    // Catches what the steps above let through, such as an amount above
                    // MaxBookingAmount or a receiver that is too long. Its errors know no row, so
                    // the message is thrown again with one.
                    CheckCashPayment(payment);
                } catch (const platform::AppError &error) {
                    fail(error.message());
                }
                payments.push_back(std::move(payment));
            });
    } catch (platform::AppError &error) {
        // A position without a path comes from code that knows only the text, so the path is added
        // here. Errors from failAt already carry it and pass unchanged.
        if (error.position() && error.position()->path.isEmpty()) {
            platform::TextPosition position = *error.position();
            position.path = path;
            error.setPosition(std::move(position));
        }
        throw;
    }
    if (table.headerLine == 0)
        require(table, u"Sponsornummer");
    return payments;
}

} // namespace payments
