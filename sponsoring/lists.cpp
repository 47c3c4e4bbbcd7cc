/*
 * Builds the participant and sponsor lists from file bytes, checking each field as its record
 * arrives. Both readers decode the bytes, then pass ReadListRecords a callback that first receives
 * the header and looks up the columns, then turns each record into an entry. The first error ends
 * the reading by exception, so no partial list gets out. Errors found here carry the path already;
 * withPath adds it to those from the reader. LoadedListsText sums up what is loaded.
 */
#include "sponsoring/lists.h"

#include "laps/laptable.h"
#include "laps/textlines.h"
#include "platform/errors.h"
#include "sponsoring/listreader.h"

#include <QHash>

namespace sponsoring {

namespace {

// Where a record or the header starts: its line and, for lines a quoted field spans, its row.
struct Where {
    // Only a reference: a Where must not outlive the path it was made from.
    const QString &path;
    qint64 line = 0;
    qint64 row = 0;
};

Where at(const QString &path, const ListRecord &record)
{
    return {path, record.line, record.row};
}

[[noreturn]] void fail(platform::AppError error, const Where &where)
{
    error.setPosition({where.path, where.line, where.row});
    throw error;
}

[[noreturn]] void failValue(const QString &message, const Where &where)
{
    fail(platform::ConversionError(message), where);
}

qsizetype requireColumn(const ListTable &table, QStringView name, const QString &path)
{
    const qsizetype column = table.column(name);
    if (column < 0)
        fail(platform::AppError(QStringLiteral("Die Spalte ''%1'' fehlt.").arg(name)),
             table.headerLine > 0 ? Where{path, table.headerLine, table.headerRow} : Where{path, 1, 1});
    return column;
}

// Takes ASCII digits only, so signs, blanks and decimals are refused. Leading zeros are accepted:
// "007" is 7. "0" and an empty text fail.
int parseNumber(const QString &text, const Where &where)
{
    int number = 0;
    bool ok = !text.isEmpty();
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            ok = false;
            break;
        }
        number = number * 10 + (c.unicode() - u'0');
        // Tested after every digit, so a long run of digits stops at the bound instead of growing
        // until the int overflows.
        if (number > laps::MaxParticipants) {
            ok = false;
            break;
        }
    }
    if (!ok || number < 1)
        failValue(QStringLiteral("''%1'' ist keine gültige Teilnehmernummer (1 bis %2).")
                      .arg(text, QString::number(laps::MaxParticipants)),
                  where);
    return number;
}

Cents parseAmount(const QString &text, QStringView column, const Where &where)
{
    // An empty field is no error but an amount of 0, which also covers a column the list does not
    // have.
    if (text.isEmpty())
        return 0;
    const AmountReading amount = ReadAmount(text);
    if (!amount.cents)
        failValue(
            QStringLiteral("''%1'' in Spalte \"%2\" ist kein gültiger Betrag: %3.").arg(text, column, amount.problem),
            where);
    return *amount.cents;
}

// The reader leaves the path to the caller; this adds it to any error on the way out.
template <typename Body>
auto withPath(const QString &path, Body &&body)
{
    try {
        return body();
    } catch (platform::AppError &error) {
        // Errors raised through fail() already have their path, and those without a position pass
        // unchanged.
        if (error.position() && error.position()->path.isEmpty()) {
            platform::TextPosition position = *error.position();
            position.path = path;
            error.setPosition(std::move(position));
        }
        // Rethrows the caught object itself, with the position just set and its own type; throwing
        // error by name would make a copy of type AppError.
        throw;
    }
}

// Characters as the user counts them: a character outside the Basic Multilingual Plane is
// one, though it takes two UTF-16 units.
qsizetype characters(QStringView text)
{
    // Starts from the UTF-16 units and takes one off for each pair: a letter and one pair are 3
    // units and 2 characters.
    qsizetype count = text.size();
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) {
            --count;
            ++i;
        }
    }
    return count;
}

// The documents show every name, class, sponsor and address line whole; these bounds keep that
// readable and the rendering quick.
constexpr qsizetype MaxFieldCharacters = 100;
constexpr qsizetype MaxAddressLines = 6;

void requireShortText(const QString &text, QStringView column, const Where &where)
{
    // Exactly 100 characters still pass.
    if (characters(text) > MaxFieldCharacters)
        failValue(QStringLiteral("Der Text in Spalte \"%1\" ist zu lang (höchstens %2 Zeichen).")
                      .arg(column, QString::number(MaxFieldCharacters)),
                  where);
}

// One line break at the end starts no further line.
void requireAddress(QStringView address, const Where &where)
{
    // Removes a single LF: "A", LF, "B", LF is two lines, while a second LF at the end counts as
    // an empty line. The reader has already turned CR and CR LF inside quotes into LF.
    if (address.endsWith(u'\n'))
        address.chop(1);
    qsizetype lines = 1;
    qsizetype start = 0;
    // Runs one step past the last character, so that the last line, which no LF ends, is measured
    // too.
    for (qsizetype i = 0; i <= address.size(); ++i) {
        if (i < address.size() && address[i] != u'\n')
            continue;
        if (characters(address.mid(start, i - start)) > MaxFieldCharacters)
            failValue(QStringLiteral("Der Text in Spalte \"Anschrift\" ist zu lang (höchstens %1 Zeichen je Zeile).")
                          .arg(MaxFieldCharacters),
                      where);
        // Only a line break raises the count: the fifth makes it 6, which is allowed, the sixth
        // makes it 7 and fails.
        if (i < address.size() && ++lines > MaxAddressLines)
            failValue(QStringLiteral("Die Anschrift in Spalte \"Anschrift\" hat zu viele Zeilen (höchstens %1).")
                          .arg(MaxAddressLines),
                      where);
        start = i + 1;
    }
}

// True for an empty text as well.
bool onlyBlanks(const QString &text)
{
    for (const QChar c : text) {
        if (c != u' ' && c != u'\t')
            return false;
    }
    return true;
}

} // namespace

ParticipantList ReadParticipantList(QByteArrayView bytes, const QString &path)
{
    const QString text = withPath(path, [&] { return DecodeListBytes(bytes); });
    ParticipantList list;
    list.path = path;
    // Set by the header call and used by every later record call. An optional column that is
    // missing stays -1, for which ListRecord::field gives an empty text.
    qsizetype nr = -1, name = -1, firstName = -1, className = -1;
    // Where each number first stood, for the message about a duplicate.
    QHash<int, platform::TextPosition> seen;
    const ListTable table = withPath(path, [&] {
        return ReadListRecords(text, [&](const ListTable &header, const ListRecord *record) {
            // The null record comes first and once, so the column indexes are set before any
            // record is read.
            if (!record) {
                nr = requireColumn(header, u"Nr", path);
                name = header.column(u"Name");
                firstName = header.column(u"Vorname");
                className = header.column(u"Klasse");
                return;
            }
            const Where where = at(path, *record);
            Participant p;
            p.line = record->line;
            p.number = parseNumber(record->field(nr), where);
            // Compares parsed numbers, so "7" and "07" are duplicates. The message names the first
            // place, while the error is positioned at the second.
            if (const auto it = seen.constFind(p.number); it != seen.cend())
                failValue(QStringLiteral("Die Teilnehmernummer ''%1'' steht schon in %2.")
                              .arg(record->field(nr), platform::LineText(*it)),
                          where);
            seen.insert(p.number, record->position());
            p.name = record->field(name);
            requireShortText(p.name, u"Name", where);
            p.firstName = record->field(firstName);
            requireShortText(p.firstName, u"Vorname", where);
            p.className = record->field(className);
            requireShortText(p.className, u"Klasse", where);
            list.participants.push_back(std::move(p));
        });
    });
    // Without a header the callback never ran and nothing was checked. The table has no columns
    // then, so this call always throws.
    if (table.headerLine == 0)
        requireColumn(table, u"Nr", path);
    return list;
}

// Works like ReadParticipantList, but a number may occur in several rows, each giving its own
// pledge. Whether the number is a known participant is not checked here.
SponsorList ReadSponsorList(QByteArrayView bytes, const QString &path)
{
    const QString text = withPath(path, [&] { return DecodeListBytes(bytes); });
    SponsorList list;
    list.path = path;
    qsizetype nr = -1, sponsor = -1, perLap = -1, fixed = -1, cap = -1, address = -1, kind = -1;
    const ListTable table = withPath(path, [&] {
        return ReadListRecords(text, [&](const ListTable &header, const ListRecord *record) {
            if (!record) {
                // Only these two columns are required; the others may be missing and then read as
                // empty in every row.
                nr = requireColumn(header, u"Nr", path);
                sponsor = requireColumn(header, u"Sponsor", path);
                perLap = header.column(u"Betrag je Runde");
                fixed = header.column(u"Festbetrag");
                cap = header.column(u"Höchstbetrag");
                address = header.column(u"Anschrift");
                kind = header.column(u"Art");
                return;
            }
            const Where where = at(path, *record);
            Pledge p;
            p.line = record->line;
            p.number = parseNumber(record->field(nr), where);
            p.sponsor = record->field(sponsor);
            // The reader trims unquoted fields only, so a quoted field may still consist of
            // nothing but blanks.
            if (onlyBlanks(p.sponsor))
                failValue(QStringLiteral("Der Sponsor fehlt."), where);
            requireShortText(p.sponsor, u"Sponsor", where);
            p.perLap = parseAmount(record->field(perLap), u"Betrag je Runde", where);
            p.fixed = parseAmount(record->field(fixed), u"Festbetrag", where);
            // parseAmount would turn an empty field into 0, a cap that allows nothing. Testing
            // first keeps "no cap" apart from a written "0".
            if (const QString capText = record->field(cap); !capText.isEmpty())
                p.cap = parseAmount(capText, u"Höchstbetrag", where);
            p.address = record->field(address);
            requireAddress(p.address, where);
            // Any other word is an error rather than ignored, because the flag decides which
            // document the sponsor gets. Case does not matter: "FIRMA" is accepted.
            if (const QString kindText = record->field(kind).trimmed(); !kindText.isEmpty()) {
                if (kindText.compare(u"Firma", Qt::CaseInsensitive) != 0)
                    failValue(QStringLiteral("In Spalte \"Art\" steht \"%1\"; erlaubt ist nur \"Firma\" (oder nichts).")
                                  .arg(kindText),
                              where);
                p.company = true;
            }
            list.pledges.push_back(std::move(p));
        });
    });
    if (table.headerLine == 0)
        requireColumn(table, u"Nr", path);
    return list;
}

ParticipantList LoadParticipantList(const QString &path)
{
    return ReadParticipantList(laps::ReadFileBytes(path), path);
}

SponsorList LoadSponsorList(const QString &path)
{
    return ReadSponsorList(laps::ReadFileBytes(path), path);
}

QString LoadedListsText(const std::optional<ParticipantList> &participants, const std::optional<SponsorList> &sponsors)
{
    if (!participants && !sponsors)
        return QStringLiteral("Keine Listen geladen");
    const QString left = participants ? QStringLiteral("%1 Teilnehmer").arg(participants->participants.size())
                                      : QStringLiteral("keine Teilnehmerliste");
    QString right = QStringLiteral("keine Sponsorenliste");
    if (sponsors) {
        const auto count = sponsors->pledges.size();
        // Only one pledge takes the singular; an empty list gives "0 Zusagen". "Teilnehmer" is the
        // same in both numbers.
        right = count == 1 ? QStringLiteral("1 Zusage") : QStringLiteral("%1 Zusagen").arg(count);
    }
    return left + QStringLiteral(", ") + right;
}

} // namespace sponsoring
