#include "payments/bankcsv.h"

#include "platform/errors.h"
#include "sponsoring/listreader.h"

#include <array>

namespace payments {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == QChar(0xA0);
}

QStringView trimmedBlanks(QStringView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

// The number of the digits text[from, from + count), or -1 when one is not a digit.
int digitsValue(QStringView text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        if (!isDigit(text[i]))
            return -1;
        value = value * 10 + (text[i].unicode() - u'0');
    }
    return value;
}

using Names = std::initializer_list<QStringView>;
const Names kDateNames{u"Buchungstag", u"Buchungsdatum", u"Buchung"};
const Names kAmountNames{u"Betrag", u"Betrag (€)", u"Betrag (EUR)", u"Umsatz"};
const Names kTextNames{u"Verwendungszweck"};
const Names kNameNames{u"Beguenstigter/Zahlungspflichtiger", u"Begünstigter/Zahlungspflichtiger",
                       u"Name Zahlungsbeteiligter", u"Auftraggeber/Empfänger", u"Zahlungspflichtige*r"};
const Names kIbanNames{u"Kontonummer/IBAN", u"IBAN Zahlungsbeteiligter", u"IBAN", u"Kontonummer"};
const Names kCurrencyNames{u"Waehrung", u"Währung"};

bool names(QStringView header, Names wanted)
{
    const QString folded = trimmedBlanks(header).toString().toCaseFolded();
    for (const QStringView name : wanted) {
        if (folded == name.toString().toCaseFolded())
            return true;
    }
    return false;
}

// The first column from `from` on that bears one of the names, or -1.
qsizetype columnOf(const QStringList &header, Names wanted, qsizetype from = 0)
{
    for (qsizetype i = from; i < header.size(); ++i) {
        if (names(header[i], wanted))
            return i;
    }
    return -1;
}

struct Columns {
    qsizetype date = -1;
    qsizetype amount = -1;
    qsizetype text = -1;
    qsizetype name = -1;
    qsizetype iban = -1;
    qsizetype currency = -1;
};

std::optional<Columns> columnsOf(const QStringList &header)
{
    Columns c;
    c.date = columnOf(header, kDateNames);
    c.amount = columnOf(header, kAmountNames);
    c.text = columnOf(header, kTextNames);
    c.name = columnOf(header, kNameNames);
    if (c.date < 0 || c.amount < 0 || c.text < 0 || c.name < 0)
        return std::nullopt;
    c.iban = columnOf(header, kIbanNames);
    c.currency = columnOf(header, kCurrencyNames, c.amount + 1);
    if (c.currency < 0)
        c.currency = columnOf(header, kCurrencyNames);
    return c;
}

// The fields of one line split as the list reader splits a header: by ";" when the line holds
// one, else TAB, else ",", with quotes. Nothing when the line cannot be split (an open quote).
std::optional<QStringList> headerFields(const QString &line)
{
    try {
        sponsoring::detail::ListScanner scanner(line);
        if (!scanner.findHeader())
            return std::nullopt;
        return scanner.next().fields;
    } catch (const platform::AppError &) {
        return std::nullopt;
    }
}

struct Header {
    qsizetype start = 0; // where its line starts in the text
    qint64 line = 0;
    Columns columns;
};

std::optional<Header> findHeader(const QString &text)
{
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qint64 line = 1; line <= MaxPreambleLines && start < n; ++line) {
        qsizetype end = start;
        while (end < n && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        if (const std::optional<QStringList> fields = headerFields(text.mid(start, end - start))) {
            if (const std::optional<Columns> columns = columnsOf(*fields))
                return Header{start, line, *columns};
        }
        if (end < n && text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
    return std::nullopt;
}

[[noreturn]] void refuse(const QString &message, const QString &source, qint64 line)
{
    platform::ConversionError error(message);
    error.setPosition({source, line});
    throw error;
}

} // namespace

std::optional<sponsoring::Cents> ParseBankAmount(QStringView text)
{
    text = trimmedBlanks(text);
    if (text.endsWith(u"EUR"))
        text = trimmedBlanks(text.chopped(3));
    else if (text.endsWith(u'€'))
        text = trimmedBlanks(text.chopped(1));
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.sliced(1);
    }
    qsizetype i = 0;
    sponsoring::Cents euros = 0;
    qsizetype groupDigits = 0; // digits since the last "." or the start
    bool grouped = false;
    for (; i < text.size() && (isDigit(text[i]) || text[i] == u'.'); ++i) {
        if (text[i] == u'.') {
            // A "." groups thousands: one to three digits before the first, three between.
            if (groupDigits == 0 || groupDigits > 3 || (grouped && groupDigits != 3))
                return std::nullopt;
            grouped = true;
            groupDigits = 0;
            continue;
        }
        euros = euros * 10 + (text[i].unicode() - u'0');
        if (euros > MaxBookingAmount / 100)
            return std::nullopt;
        ++groupDigits;
    }
    if (groupDigits == 0 || (grouped && groupDigits != 3))
        return std::nullopt;
    sponsoring::Cents cents = 0;
    if (i < text.size() && text[i] == u',') {
        const qsizetype decimals = text.size() - i - 1;
        if (decimals < 1 || decimals > 2)
            return std::nullopt;
        const int value = digitsValue(text, i + 1, decimals);
        if (value < 0)
            return std::nullopt;
        cents = decimals == 1 ? value * 10 : value;
        i = text.size();
    }
    if (i != text.size())
        return std::nullopt;
    const sponsoring::Cents amount = euros * 100 + cents;
    if (amount > MaxBookingAmount)
        return std::nullopt;
    return negative ? -amount : amount;
}

QDate ParseBankDate(QStringView text)
{
    text = trimmedBlanks(text);
    int day = -1;
    int month = -1;
    int year = -1;
    if ((text.size() == 8 || text.size() == 10) && text[2] == u'.' && text[5] == u'.') {
        day = digitsValue(text, 0, 2);
        month = digitsValue(text, 3, 2);
        year = digitsValue(text, 6, text.size() - 6);
        if (year >= 0 && text.size() == 8)
            year += 2000;
    } else if (text.size() == 10 && text[4] == u'-' && text[7] == u'-') {
        year = digitsValue(text, 0, 4);
        month = digitsValue(text, 5, 2);
        day = digitsValue(text, 8, 2);
    }
    if (day < 0 || month < 0 || year < 0)
        return {};
    return QDate(year, month, day); // invalid for a day that does not exist
}

std::optional<Statement> ReadBankCsv(const QString &text, const QString &source)
{
    const std::optional<Header> header = findHeader(text);
    if (!header)
        return std::nullopt;
    const Columns &c = header->columns;
    const qint64 lineOffset = header->line - 1;
    Statement statement;
    statement.source = source;
    const QString table = text.mid(header->start);
    try {
        sponsoring::ReadListRecords(table, [&](const sponsoring::ListTable &, const sponsoring::ListRecord *record) {
            if (!record)
                return;
            const qint64 line = record->line + lineOffset;
            const QString amountText = record->field(c.amount);
            const std::optional<sponsoring::Cents> amount = ParseBankAmount(amountText);
            if (!amount)
                refuse(QStringLiteral("''%1'' ist kein gültiger Betrag.").arg(amountText), source, line);
            const QString dateText = record->field(c.date);
            const QDate date = ParseBankDate(dateText);
            if (!date.isValid())
                refuse(QStringLiteral("''%1'' ist kein gültiges Datum.").arg(dateText), source, line);
            const QString currency = trimmedBlanks(record->field(c.currency)).toString();
            if (*amount <= 0 || !(currency.isEmpty() || currency == u"EUR"))
                return;
            Booking booking;
            booking.date = date;
            booking.amount = *amount;
            booking.name = record->field(c.name).trimmed();
            booking.text = record->field(c.text).trimmed();
            for (const QChar ch : record->field(c.iban)) {
                if (!ch.isSpace())
                    booking.iban.append(ch);
            }
            statement.bookings.push_back(std::move(booking));
        });
    } catch (platform::AppError &error) {
        if (error.position() && error.position()->path.isEmpty())
            error.setPosition({source, error.position()->line + lineOffset});
        throw;
    }
    return statement;
}

} // namespace payments
