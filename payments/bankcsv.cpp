#include "payments/bankcsv.h"

#include "platform/codepage.h"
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

// Every column the reader knows, by what it holds. Names are compared with case and blanks
// ignored ("Begünstigter / Auftraggeber" is "Begünstigter/Auftraggeber"); where several columns
// hold the same, the first counts. The handbook's table lists the same names.
enum class Role { Date, Amount, Debit, Credit, Purpose, Name, Iban, Currency, BookingText, Kind, Status, Note, PayPal };

struct Alias {
    Role role;
    QStringView name;
};

constexpr Alias kAliases[] = {
    {Role::Date, u"Buchungstag"},
    {Role::Date, u"Buchungsdatum"},
    {Role::Date, u"Buchung"},
    {Role::Date, u"Datum"},
    {Role::Amount, u"Betrag"},
    {Role::Amount, u"Betrag (€)"},
    {Role::Amount, u"Betrag (EUR)"},
    {Role::Amount, u"Umsatz"},
    {Role::Amount, u"Brutto"},
    {Role::Debit, u"Soll"},
    {Role::Debit, u"Soll (EUR)"},
    {Role::Credit, u"Haben"},
    {Role::Credit, u"Haben (EUR)"},
    {Role::Purpose, u"Verwendungszweck"},
    {Role::Purpose, u"Vorgang/Verwendungszweck"},
    {Role::Purpose, u"Betreff"},
    {Role::Name, u"Beguenstigter/Zahlungspflichtiger"},
    {Role::Name, u"Begünstigter/Zahlungspflichtiger"},
    {Role::Name, u"Name Zahlungsbeteiligter"},
    {Role::Name, u"Auftraggeber/Empfänger"},
    {Role::Name, u"Zahlungspflichtige*r"},
    {Role::Name, u"Begünstigter/Auftraggeber"},
    {Role::Name, u"Auftraggeber/Begünstigter"},
    {Role::Name, u"Empfänger/Zahlungspflichtiger"},
    {Role::Name, u"Name"},
    {Role::Iban, u"Kontonummer/IBAN"},
    {Role::Iban, u"IBAN Zahlungsbeteiligter"},
    {Role::Iban, u"IBAN/Kontonummer"},
    {Role::Iban, u"IBAN Auftraggeberkonto"},
    {Role::Iban, u"IBAN"},
    {Role::Iban, u"Kontonummer"},
    {Role::Currency, u"Waehrung"},
    {Role::Currency, u"Währung"},
    {Role::BookingText, u"Buchungstext"},
    {Role::Kind, u"Umsatzart"},
    {Role::Kind, u"Typ"},
    {Role::Status, u"Status"},
    {Role::Note, u"Hinweis"},
    {Role::PayPal, u"Transaktionscode"},
};
constexpr int kRoles = int(Role::PayPal) + 1;

// Case folded, every blank dropped.
QString headerName(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!isBlank(c) && !c.isSpace())
            out.append(c);
    }
    return out.toCaseFolded();
}

std::optional<Role> roleOf(QStringView header)
{
    const QString name = headerName(header);
    for (const Alias &alias : kAliases) {
        if (name == headerName(alias.name))
            return alias.role;
    }
    return std::nullopt;
}

struct Columns {
    std::array<qsizetype, kRoles> first{};
    std::vector<qsizetype> bookingTexts; // every column of the booking's kind, for money taken back
    qsizetype at(Role role) const { return first[std::size_t(role)]; }
    bool has(Role role) const { return at(role) >= 0; }
    int roles() const
    {
        int n = 0;
        for (const qsizetype c : first)
            n += c >= 0 ? 1 : 0;
        return n;
    }
    bool hasDate() const { return has(Role::Date); }
    bool hasAmount() const { return has(Role::Amount) || (has(Role::Debit) && has(Role::Credit)); }
    bool hasText() const { return has(Role::Purpose) || has(Role::Name) || has(Role::BookingText) || has(Role::Kind); }
};

Columns columnsOf(const QStringList &header)
{
    Columns c;
    c.first.fill(-1);
    qsizetype currencyAfterAmount = -1;
    for (qsizetype i = 0; i < header.size(); ++i) {
        const std::optional<Role> role = roleOf(header[i]);
        if (!role)
            continue;
        qsizetype &first = c.first[std::size_t(*role)];
        if (first < 0)
            first = i;
        if (*role == Role::BookingText || *role == Role::Kind)
            c.bookingTexts.push_back(i);
        // The currency of the amount stands after it when a balance's currency stands before.
        if (*role == Role::Currency && currencyAfterAmount < 0 && c.has(Role::Amount))
            currencyAfterAmount = i;
    }
    if (currencyAfterAmount >= 0)
        c.first[std::size_t(Role::Currency)] = currencyAfterAmount;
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

// The first line of the first 30 that names a date, an amount and a text or name column. Else
// nothing, and in near: the first line that names two kinds of columns, to say what it lacks.
std::optional<Header> findHeader(const QString &text, std::optional<Columns> &near)
{
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qint64 line = 1; line <= MaxPreambleLines && start < n; ++line) {
        qsizetype end = start;
        while (end < n && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        if (const std::optional<QStringList> fields = headerFields(text.mid(start, end - start))) {
            const Columns columns = columnsOf(*fields);
            if (columns.hasDate() && columns.hasAmount() && columns.hasText())
                return Header{start, line, columns};
            if (!near && columns.roles() >= 2)
                near = columns;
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
    if (text.size() == 10 && text[4] == u'-' && text[7] == u'-') {
        const int year = digitsValue(text, 0, 4);
        const int month = digitsValue(text, 5, 2);
        const int day = digitsValue(text, 8, 2);
        if (day < 0 || month < 0 || year < 0)
            return {};
        return QDate(year, month, day);
    }
    // d.m.yy, dd.mm.yyyy and everything between: one or two digits for day and month.
    const qsizetype first = text.indexOf(u'.');
    const qsizetype second = first < 0 ? -1 : text.indexOf(u'.', first + 1);
    if (first < 1 || first > 2 || second - first - 1 < 1 || second - first - 1 > 2)
        return {};
    const qsizetype yearDigits = text.size() - second - 1;
    if (yearDigits != 2 && yearDigits != 4)
        return {};
    const int day = digitsValue(text, 0, first);
    const int month = digitsValue(text, first + 1, second - first - 1);
    int year = digitsValue(text, second + 1, yearDigits);
    if (day < 0 || month < 0 || year < 0)
        return {};
    if (yearDigits == 2)
        year += 2000;
    return QDate(year, month, day); // invalid for a day that does not exist
}

namespace {

// Whether a booking's texts say the bank took the money back.
bool saysTakenBack(const QString &text)
{
    static const QStringView kWords[] = {u"rückbuchung",     u"rueckbuchung",      u"retoure",
                                         u"rücküberweisung", u"rueckueberweisung", u"storno"};
    const QString folded = text.toCaseFolded();
    for (const QStringView word : kWords) {
        if (folded.contains(word))
            return true;
    }
    return false;
}

[[noreturn]] void refuseLayout(const QString &source, const Columns &columns)
{
    if (!columns.hasAmount())
        throw platform::AppError(QStringLiteral("Die Umsatzliste \"%1\" hat keine Spalte für den Betrag (z. B. "
                                                "\"Betrag\", \"Umsatz\" oder \"Soll\"/\"Haben\").")
                                     .arg(source));
    if (!columns.hasDate())
        throw platform::AppError(QStringLiteral("Die Umsatzliste \"%1\" hat keine Spalte für das Buchungsdatum (z. B. "
                                                "\"Buchungstag\", \"Buchungsdatum\" oder \"Datum\").")
                                     .arg(source));
    throw platform::AppError(QStringLiteral("Die Umsatzliste \"%1\" hat keine Spalte für den Verwendungszweck oder "
                                            "den Namen (z. B. \"Verwendungszweck\" oder \"Name\").")
                                 .arg(source));
}

// The row's amount: the amount column when it holds one, else credit less debit (a debit is
// money out whichever sign the bank writes). Nothing when every amount field is empty.
std::optional<sponsoring::Cents> rowAmount(const sponsoring::ListRecord &record, const Columns &c, qint64 line,
                                           const QString &source)
{
    auto parse = [&](qsizetype column) -> std::optional<sponsoring::Cents> {
        const QString text = record.field(column);
        if (trimmedBlanks(text).isEmpty())
            return std::nullopt;
        const std::optional<sponsoring::Cents> amount = ParseBankAmount(text);
        if (!amount)
            refuse(QStringLiteral("''%1'' ist kein gültiger Betrag.").arg(text), source, line);
        return amount;
    };
    if (c.has(Role::Amount)) {
        if (const std::optional<sponsoring::Cents> amount = parse(c.at(Role::Amount)))
            return amount;
    }
    const std::optional<sponsoring::Cents> debit = c.has(Role::Debit) ? parse(c.at(Role::Debit)) : std::nullopt;
    const std::optional<sponsoring::Cents> credit = c.has(Role::Credit) ? parse(c.at(Role::Credit)) : std::nullopt;
    if (!debit && !credit)
        return std::nullopt;
    return credit.value_or(0) - std::abs(debit.value_or(0));
}

[[noreturn]] void refuseCurrency(const QString &source, const QString &currency)
{
    throw platform::AppError(
        QStringLiteral("Der Kontoauszug \"%1\" gehört zu einem Konto in %2; das Programm liest nur Euro-Konten.")
            .arg(source, currency));
}

// A bank's export without a header, as Targobank writes it: date; text; debit; credit; ...;
// account.
bool isHeaderlessRow(const QStringList &fields)
{
    if (fields.size() < 4 || !ParseBankDate(fields[0]).isValid())
        return false;
    const bool debit = ParseBankAmount(fields[2]).has_value();
    const bool credit = ParseBankAmount(fields[3]).has_value();
    const bool debitEmpty = trimmedBlanks(fields[2]).isEmpty();
    const bool creditEmpty = trimmedBlanks(fields[3]).isEmpty();
    return (debit || credit) && (debit || debitEmpty) && (credit || creditEmpty);
}

// The headerless layout when the first record is such a row.
std::optional<Header> headerlessLayout(const QString &text)
{
    std::optional<QStringList> first;
    try {
        sponsoring::detail::ListScanner scanner(text);
        if (scanner.findHeader())
            first = scanner.next().fields;
    } catch (const platform::AppError &) {
        return std::nullopt;
    }
    if (!first || !isHeaderlessRow(*first))
        return std::nullopt;
    Columns c;
    c.first.fill(-1);
    c.first[std::size_t(Role::Date)] = 0;
    c.first[std::size_t(Role::Purpose)] = 1;
    c.first[std::size_t(Role::Debit)] = 2;
    c.first[std::size_t(Role::Credit)] = 3;
    c.bookingTexts.push_back(1);
    return Header{0, 0, c};
}

} // namespace

namespace {

// What the rows of one layout give, row by row, and what they say about the account.
class RowReader {
public:
    RowReader(const Header &header, bool withoutHeader, const QString &file, Statement &into)
        : c(header.columns),
          headerless(withoutHeader),
          source(file),
          statement(into),
          payPal(c.has(Role::PayPal)),
          // Commerzbank writes name and purpose into its booking text, and has no purpose column.
          purposeColumn(c.has(Role::Purpose) ? c.at(Role::Purpose) : c.at(Role::BookingText))
    {}

    // The records of table, whose first line is the header (or a copy of the first row); its
    // lines are the file's shifted by lineOffset.
    void read(const QString &table, qint64 lineOffset)
    {
        try {
            sponsoring::ReadListRecords(table,
                                        [&](const sponsoring::ListTable &, const sponsoring::ListRecord *record) {
                                            if (record)
                                                take(*record, lineOffset);
                                        });
        } catch (platform::AppError &error) {
            if (error.position() && error.position()->path.isEmpty())
                error.setPosition({source, error.position()->line + lineOffset});
            throw;
        }
    }

    void finish()
    {
        if (!euro && !otherCurrency.isEmpty())
            refuseCurrency(source, otherCurrency);
        // A list of mostly debits keeps little of the room reserved.
        if (statement.bookings.capacity() > 2 * statement.bookings.size())
            statement.bookings.shrink_to_fit();
    }

private:
    void take(const sponsoring::ListRecord &record, qint64 lineOffset)
    {
        const qint64 line = record.line + lineOffset;
        if (headerless && !isHeaderlessRow(record.fields))
            refuse(QStringLiteral("Die Zeile ist keine Buchung (Datum; Text; Soll; Haben; …)."), source, line);
        const std::optional<sponsoring::Cents> amount = rowAmount(record, c, line, source);
        const QString dateText = record.field(c.at(Role::Date));
        const QDate date = ParseBankDate(dateText);
        if (!amount) {
            // A closing balance or a total below the bookings, as some banks add them.
            if (!date.isValid())
                return;
            refuse(QStringLiteral("'''' ist kein gültiger Betrag."), source, line);
        }
        if (!date.isValid())
            refuse(QStringLiteral("''%1'' ist kein gültiges Datum.").arg(dateText), source, line);
        const QString currency = trimmedBlanks(record.field(c.at(Role::Currency))).toString();
        if (currency.compare(u"EUR", Qt::CaseInsensitive) == 0)
            euro = true;
        else if (!currency.isEmpty() && otherCurrency.isEmpty())
            otherCurrency = currency.toUpper();
        if (*amount == 0 || !(currency.isEmpty() || currency == u"EUR"))
            return;
        // Only completed payments; a hold and its release are no money of the club's.
        if (payPal
            && (trimmedBlanks(record.field(c.at(Role::Status))) != u"Abgeschlossen"
                || record.field(c.at(Role::Kind)).contains(u"Einbehaltung", Qt::CaseInsensitive)))
            return;
        Booking booking;
        booking.text = record.field(purposeColumn).trimmed();
        if (booking.text.isEmpty())
            booking.text = record.field(c.at(Role::Note)).trimmed();
        if (*amount < 0) {
            QString said = booking.text;
            for (const qsizetype column : c.bookingTexts)
                said += u' ' + record.field(column);
            if (!saysTakenBack(said))
                return;
        }
        booking.date = date;
        booking.amount = *amount;
        booking.name = record.field(c.at(Role::Name)).trimmed();
        for (const QChar ch : record.field(c.at(Role::Iban))) {
            if (!ch.isSpace())
                booking.iban.append(ch);
        }
        statement.bookings.push_back(std::move(booking));
    }

    const Columns c;
    const bool headerless;
    const QString &source;
    Statement &statement;
    const bool payPal;
    const qsizetype purposeColumn;
    QString otherCurrency;
    bool euro = false;
};

// The header, or the headerless layout, of the text's first lines.
std::optional<std::pair<Header, bool>> layoutOf(const QString &text, const QString &source)
{
    std::optional<Columns> near;
    if (std::optional<Header> header = findHeader(text, near))
        return std::pair{*header, false};
    if (near)
        refuseLayout(source, *near);
    if (std::optional<Header> header = headerlessLayout(text))
        return std::pair{*header, true};
    return std::nullopt;
}

// The first line of text holding more than blanks.
QString firstLine(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        if (!QStringView(text).sliced(start, end - start).trimmed().isEmpty())
            return text.mid(start, end - start);
        start = end + 1;
    }
    return QString();
}

} // namespace

std::optional<Statement> ReadBankCsv(QString text, const QString &source)
{
    const std::optional<std::pair<Header, bool>> layout = layoutOf(text, source);
    if (!layout)
        return std::nullopt;
    const auto &[header, headerless] = *layout;
    Statement statement;
    statement.source = source;
    // In place: a second copy of a large export would double what reading it takes.
    text.remove(0, header.start);
    // The list reader takes its first line as the header: without one, a copy of the first row
    // serves, splitting the rest as that row splits.
    if (headerless)
        text.prepend(firstLine(text) + u'\n');
    // At most one booking a line: reserved at once, the list never holds two copies of itself.
    statement.bookings.reserve(std::size_t(text.count(u'\n')) + 1);
    RowReader reader(header, headerless, source, statement);
    reader.read(text, header.line - 1); // -1 without a header: the copied row comes first
    reader.finish();
    return statement;
}

namespace {

// Below this a list is read as one text; above, piece by piece.
constexpr qsizetype kPieceBytes = qsizetype(4) * 1024 * 1024;

QString decodePiece(QByteArrayView piece, bool utf8)
{
    if (utf8)
        return QString::fromUtf8(piece);
    QString text = platform::decodeAnsi(piece);
    for (QChar &ch : text) {
        const char16_t u = ch.unicode();
        if (u == 0x81 || u == 0x8D || u == 0x8F || u == 0x90 || u == 0x9D)
            ch = QChar(QChar::ReplacementCharacter);
    }
    return text;
}

// Where the piece from `from` ends: after the first line break from about kPieceBytes on that
// no quote holds open.
qsizetype pieceEnd(QByteArrayView body, qsizetype from)
{
    bool quoted = false;
    const qsizetype wanted = from + kPieceBytes;
    for (qsizetype i = from; i < body.size(); ++i) {
        if (body[i] == '"')
            quoted = !quoted;
        else if (body[i] == '\n' && !quoted && i + 1 >= wanted)
            return i + 1;
    }
    return body.size();
}

} // namespace

std::optional<Statement> ReadBankCsvBytes(QByteArrayView bytes, const QString &source)
{
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArrayView body = bom ? bytes.sliced(3) : bytes;
    const qsizetype prefixEnd = body.size() <= kPieceBytes ? -1 : body.first(kPieceBytes).lastIndexOf('\n') + 1;
    // Small lists, UTF-16 and lines ended by CR alone are read as one text.
    if (prefixEnd <= 0 || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")
        || (body.first(prefixEnd).contains('\r') && !body.first(prefixEnd).contains("\r\n")))
        return ReadBankCsv(sponsoring::DecodeListBytes(bytes), source);
    // A text in UTF-16 without its mark is refused as the list reader refuses it.
    sponsoring::DecodeListBytes(body.first(std::min<qsizetype>(body.size(), 4096)));
    // Valid UTF-8 throughout is UTF-8, anything else Windows-1252, as for a whole text; no UTF-8
    // sequence spans a line break, so each line's bytes can be checked alone.
    bool utf8 = true;
    for (qsizetype from = 0; utf8 && from < body.size();) {
        qsizetype end = body.indexOf('\n', std::min(body.size(), from + kPieceBytes));
        end = end < 0 ? body.size() : end + 1;
        utf8 = bom || platform::decodeUtf8Strict(body.sliced(from, end - from)).has_value();
        from = end;
    }
    const QString prefix = decodePiece(body.first(prefixEnd), utf8);
    const std::optional<std::pair<Header, bool>> layout = layoutOf(prefix, source);
    if (!layout)
        return std::nullopt;
    const auto &[header, headerless] = *layout;
    // The header's line, or a copy of the first row, heads every piece.
    const QString heading = firstLine(prefix.mid(header.start));
    qsizetype from = 0;
    qint64 line = 1; // of the byte at from
    for (; line <= header.line; ++line)
        from = body.indexOf('\n', from) + 1;
    Statement statement;
    statement.source = source;
    statement.bookings.reserve(std::size_t(body.count('\n')) + 1);
    RowReader reader(header, headerless, source, statement);
    try {
        while (from < body.size()) {
            const qsizetype end = pieceEnd(body, from);
            const QByteArrayView piece = body.sliced(from, end - from);
            reader.read(heading + u'\n' + decodePiece(piece, utf8), line - 2);
            line += piece.count('\n');
            from = end;
        }
    } catch (const platform::AppError &) {
        // A quote the pieces were cut by wrongly, or a row in error: the whole text says which.
        return ReadBankCsv(sponsoring::DecodeListBytes(bytes), source);
    }
    reader.finish();
    return statement;
}

} // namespace payments
