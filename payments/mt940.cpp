/*
 * Turns the text of an MT940 statement into bookings. fieldsOf first cuts it into tagged fields
 * with wrapped lines rejoined; ReadMt940 then walks these in order, has readEntryLine decode each
 * ":61:" and hands the ":86:" directly behind it to readDetails. Each field carries its line
 * number, so that refuse can point to the place of an unreadable entry. IsMt940 is a separate,
 * cheaper test on the raw text, which ReadMt940 does not call.
 */
#include "payments/mt940.h"

#include "platform/errors.h"

#include <QDate>

#include <optional>
#include <vector>

namespace payments {

namespace {

// ASCII digits only, because the callers subtract '0' to get the value; QChar::isDigit would also
// accept digits of other scripts.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A field's tag at the start of a line: ":20:", ":28C:", ":60F:"; its length with both colons,
// or 0.
qsizetype tagLength(QStringView line)
{
    if (line.size() < 4 || line[0] != u':' || !isDigit(line[1]) || !isDigit(line[2]))
        return 0;
    if (line[3] == u':')
        return 4;
    if (line.size() >= 5 && line[3].isLetter() && line[4] == u':')
        return 5;
    return 0;
}

// The line is that of the tag, counted from 1, even when the text continues over further lines.
struct Field {
    QString tag; // "61", "86", "60F"
    QString text;
    qint64 line = 0;
};

// The fields in order; a line without a tag continues the field before it (joined as written,
// for ":86:" wraps its subfields anywhere). Lines before the first tag, "-" ending a statement
// and SWIFT's "{...}" blocks are no field's.
std::vector<Field> fieldsOf(const QString &text)
{
    std::vector<Field> fields;
    qint64 number = 0;
    bool open = false;
    for (const QStringView line : QStringView(text).tokenize(u'\n')) {
        ++number;
        QStringView l = line;
        if (l.endsWith(u'\r'))
            l.chop(1);
        if (const qsizetype length = tagLength(l)) {
            fields.push_back({l.sliced(1, length - 2).toString(), l.sliced(length).toString(), number});
            open = true;
            continue;
        }
        // Closes the current field, so untagged lines after the end of a statement are dropped
        // until the next tag instead of being added to its last field.
        if (l.trimmed() == u"-" || l.startsWith(u'{') || l.startsWith(u"-}")) {
            open = false;
            continue;
        }
        if (open && !fields.empty())
            fields.back().text += l;
    }
    return fields;
}

// Takes the field's text without its tag, which the message puts back. Being noreturn, it lets
// callers go on without a return of their own.
[[noreturn]] void refuse(const QString &line, const QString &source, qint64 number)
{
    platform::ConversionError error(QStringLiteral("Die Umsatzzeile \":61:%1\" ist ungültig.").arg(line));
    error.setPosition({source, number});
    throw error;
}

struct Entry {
    QDate date;
    sponsoring::Cents amount = 0; // signed: what came in
    bool wanted = false;
};

// Moves i through the line: value date, optional entry date, mark, optional funds code, amount;
// what follows the amount is not read. "2403050305CR12,50" gives 5 March 2024 and 1250 cents.
Entry readEntryLine(const Field &field, const QString &source)
{
    const QString &t = field.text;
    qsizetype i = 0;
    // Reads exactly count digits and moves i behind them; on a missing or other character it
    // returns -1 and leaves i where it was.
    auto digits = [&](qsizetype count) -> int {
        if (i + count > t.size())
            return -1;
        int value = 0;
        for (qsizetype k = i; k < i + count; ++k) {
            if (!isDigit(t[k]))
                return -1;
            value = value * 10 + (t[k].unicode() - u'0');
        }
        i += count;
        return value;
    };
    const int yy = digits(6);
    if (yy < 0)
        refuse(t, source, field.line);
    const int valueYear = 2000 + yy / 10000;
    const int valueMonth = yy / 100 % 100;
    QDate date(valueYear, valueMonth, yy % 100);
    // The entry date, when given, is the booking day; around New Year its year differs.
    if (i + 4 <= t.size() && isDigit(t[i])) {
        const int mmdd = digits(4);
        if (mmdd < 0)
            refuse(t, source, field.line);
        int year = valueYear;
        // Value date 240102 with entry date 1230 gives 30 December 2023; value date 231229 with
        // entry date 0102 gives 2 January 2024.
        if (mmdd / 100 == 12 && valueMonth == 1)
            --year;
        else if (mmdd / 100 == 1 && valueMonth == 12)
            ++year;
        date = QDate(year, mmdd / 100, mmdd % 100);
    }
    // Tested on the date that will be used: a value date such as 240230 does no harm when a valid
    // entry date follows.
    if (!date.isValid())
        refuse(t, source, field.line);
    bool reversal = false;
    // An R before the mark means a reversal; an R after it, as in "CR", is the funds code skipped
    // below.
    if (i < t.size() && t[i] == u'R') {
        reversal = true;
        ++i;
    }
    if (i >= t.size() || (t[i] != u'C' && t[i] != u'D'))
        refuse(t, source, field.line);
    const bool credit = t[i] == u'C';
    ++i;
    if (i < t.size() && t[i].isLetter())
        ++i; // the funds code, the currency's third letter
    sponsoring::Cents euros = 0;
    sponsoring::Cents cents = 0;
    qsizetype start = i;
    while (i < t.size() && isDigit(t[i])) {
        euros = euros * 10 + (t[i].unicode() - u'0');
        // Tested after each digit, so a long run of digits is refused before euros can overflow.
        if (euros > MaxBookingAmount / 100)
            refuse(t, source, field.line);
        ++i;
    }
    // Needs at least one digit and the comma; the decimals may be missing, so "12," is 1200 cents.
    if (i == start || i >= t.size() || t[i] != u',')
        refuse(t, source, field.line);
    ++i;
    int place = 0;
    // The first decimal counts tens of cents, so "12,5" is 1250. Further places may only be zeros:
    // "12,500" passes, "12,505" is refused.
    for (; i < t.size() && isDigit(t[i]); ++i, ++place) {
        if (place == 0)
            cents += (t[i].unicode() - u'0') * 10;
        else if (place == 1)
            cents += t[i].unicode() - u'0';
        else if (t[i] != u'0')
            refuse(t, source, field.line);
    }
    Entry entry;
    entry.date = date;
    entry.amount = euros * 100 + cents;
    // RC takes a credit back; RD gives back what went out, which comes in like a payment.
    if (credit && reversal)
        entry.amount = -entry.amount;
    // False only for a plain D, money that went out.
    entry.wanted = credit || reversal;
    return entry;
}

// Purpose, name and account of a ":86:" field.
void readDetails(const QString &text, Booking &booking)
{
    // Three digits and then a separator such as "?" mark the structured form. A blank does not
    // count as separator, so a purpose like "123 Danke" stays plain text.
    const bool structured = text.size() >= 4 && isDigit(text[0]) && isDigit(text[1]) && isDigit(text[2])
        && !text[3].isLetterOrNumber() && !text[3].isSpace();
    if (!structured) {
        booking.text = text.trimmed();
        return;
    }
    const QChar separator = text[3];
    QString purpose;
    QString name;
    QString account;
    qsizetype i = 3;
    while (i < text.size()) {
        // A subfield: the separator, two digits, its text up to the next such start.
        if (text[i] != separator || i + 2 >= text.size() || !isDigit(text[i + 1]) || !isDigit(text[i + 2])) {
            ++i;
            continue;
        }
        const int code = (text[i + 1].unicode() - u'0') * 10 + (text[i + 2].unicode() - u'0');
        qsizetype end = i + 3;
        while (
            end < text.size()
            && !(text[end] == separator && end + 2 < text.size() && isDigit(text[end + 1]) && isDigit(text[end + 2])))
            ++end;
        const QStringView value = QStringView(text).sliced(i + 3, end - i - 3);
        // Parts are appended without a blank, in the order they stand: "166?20RF92 K7?21Q2 0017"
        // gives the purpose "RF92 K7Q2 0017". Codes not listed here are passed over.
        if ((code >= 20 && code <= 29) || (code >= 60 && code <= 63))
            purpose += value;
        else if (code == 32 || code == 33)
            name += value;
        else if (code == 31)
            account += value;
        i = end;
    }
    booking.text = purpose.trimmed();
    booking.name = name.trimmed();
    // Blanks inside the account go too, as it may be printed in groups or wrapped over lines.
    for (const QChar c : account) {
        if (!c.isSpace())
            booking.iban.append(c);
    }
}

} // namespace

bool IsMt940(const QString &text)
{
    qint64 number = 0;
    bool start = false;
    for (const QStringView line : QStringView(text).tokenize(u'\n')) {
        ++number;
        const QStringView l = line.trimmed();
        if (!start && number <= 30 && l.startsWith(u":20:"))
            start = true;
        else if (start
                 && (l.startsWith(u":25:") || l.startsWith(u":60F:") || l.startsWith(u":60M:")
                     || l.startsWith(u":61:")))
            return true;
        // Gives up early on other text, so a large file of another kind is not scanned to its end.
        // Once ":20:" is found, the second field may come at any later line.
        if (!start && number > 30)
            return false;
    }
    return false;
}

Statement ReadMt940(const QString &text, const QString &source)
{
    Statement statement;
    statement.source = source;
    const std::vector<Field> fields = fieldsOf(text);
    bool balanceSeen = false;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const Field &field = fields[k];
        if (!balanceSeen && (field.tag == u"60F" || field.tag == u"60M")) {
            balanceSeen = true;
            // "C240305EUR1200,00": mark, date, currency, amount.
            const QString currency = field.text.mid(7, 3).trimmed();
            // Only a complete code other than EUR refuses the statement; a balance line too short
            // to hold one is let through.
            if (currency.size() == 3 && currency != u"EUR")
                throw platform::AppError(QStringLiteral("Der Kontoauszug \"%1\" gehört zu einem Konto in %2; das "
                                                        "Programm liest nur Euro-Konten.")
                                             .arg(source, currency));
            continue;
        }
        if (field.tag != u"61")
            continue;
        const Entry entry = readEntryLine(field, source);
        // Skipped only after readEntryLine has read it, so an unreadable D line still refuses the
        // whole statement.
        if (!entry.wanted || entry.amount == 0)
            continue;
        Booking booking;
        booking.date = entry.date;
        booking.amount = entry.amount;
        // Only the field directly behind belongs to this entry; a ":86:" after the closing balance
        // describes no booking. Without one, the booking has just its date and amount.
        if (k + 1 < fields.size() && fields[k + 1].tag == u"86")
            readDetails(fields[k + 1].text, booking);
        statement.bookings.push_back(std::move(booking));
    }
    return statement;
}

} // namespace payments
