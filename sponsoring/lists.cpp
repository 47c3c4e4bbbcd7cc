#include "sponsoring/lists.h"

#include "laps/laptable.h"
#include "laps/textlines.h"
#include "platform/errors.h"
#include "sponsoring/listreader.h"

#include <QHash>

namespace sponsoring {

namespace {

[[noreturn]] void fail(platform::AppError error, const QString &path, qint64 line)
{
    error.setPosition({path, line});
    throw error;
}

[[noreturn]] void failValue(const QString &message, const QString &path, qint64 line)
{
    fail(platform::ConversionError(message), path, line);
}

qsizetype requireColumn(const ListTable &table, QStringView name, const QString &path)
{
    const qsizetype column = table.column(name);
    if (column < 0)
        fail(platform::AppError(QStringLiteral("Die Spalte ''%1'' fehlt.").arg(name)), path,
             table.headerLine > 0 ? table.headerLine : 1);
    return column;
}

int parseNumber(const QString &text, const QString &path, qint64 line)
{
    int number = 0;
    bool ok = !text.isEmpty();
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            ok = false;
            break;
        }
        number = number * 10 + (c.unicode() - u'0');
        if (number > laps::MaxParticipants) {
            ok = false;
            break;
        }
    }
    if (!ok || number < 1)
        failValue(QStringLiteral("''%1'' ist keine gültige Teilnehmernummer (1 bis %2).")
                      .arg(text, QString::number(laps::MaxParticipants)),
                  path, line);
    return number;
}

Cents parseAmount(const QString &text, const QString &path, qint64 line)
{
    if (text.isEmpty())
        return 0;
    const std::optional<Cents> amount = ParseAmount(text);
    if (!amount)
        failValue(QStringLiteral("''%1'' ist kein gültiger Betrag.").arg(text), path, line);
    return *amount;
}

// The reader leaves the path to the caller; this adds it to any error on the way out.
template <typename Body>
auto withPath(const QString &path, Body &&body)
{
    try {
        return body();
    } catch (platform::AppError &error) {
        if (error.position() && error.position()->path.isEmpty())
            error.setPosition({path, error.position()->line});
        throw;
    }
}

// Characters as the user counts them: a character outside the Basic Multilingual Plane is
// one, though it takes two UTF-16 units.
qsizetype characters(QStringView text)
{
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

void requireShortText(const QString &text, QStringView column, const QString &path, qint64 line)
{
    if (characters(text) > MaxFieldCharacters)
        failValue(QStringLiteral("Der Text in Spalte \"%1\" ist zu lang (höchstens %2 Zeichen).")
                      .arg(column, QString::number(MaxFieldCharacters)),
                  path, line);
}

// One line break at the end starts no further line.
void requireAddress(QStringView address, const QString &path, qint64 line)
{
    if (address.endsWith(u'\n'))
        address.chop(1);
    qsizetype lines = 1;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= address.size(); ++i) {
        if (i < address.size() && address[i] != u'\n')
            continue;
        if (characters(address.mid(start, i - start)) > MaxFieldCharacters)
            failValue(QStringLiteral("Der Text in Spalte \"Anschrift\" ist zu lang (höchstens %1 Zeichen je Zeile).")
                          .arg(MaxFieldCharacters),
                      path, line);
        if (i < address.size() && ++lines > MaxAddressLines)
            failValue(QStringLiteral("Die Anschrift in Spalte \"Anschrift\" hat zu viele Zeilen (höchstens %1).")
                          .arg(MaxAddressLines),
                      path, line);
        start = i + 1;
    }
}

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
    qsizetype nr = -1, name = -1, firstName = -1, className = -1;
    QHash<int, qint64> seen;
    const ListTable table = withPath(path, [&] {
        return ReadListRecords(text, [&](const ListTable &header, const ListRecord *record) {
            if (!record) {
                nr = requireColumn(header, u"Nr", path);
                name = header.column(u"Name");
                firstName = header.column(u"Vorname");
                className = header.column(u"Klasse");
                return;
            }
            Participant p;
            p.line = record->line;
            p.number = parseNumber(record->field(nr), path, record->line);
            if (const auto it = seen.constFind(p.number); it != seen.cend())
                failValue(QStringLiteral("Die Teilnehmernummer ''%1'' steht schon in Zeile %2.")
                              .arg(record->field(nr), QString::number(*it)),
                          path, record->line);
            seen.insert(p.number, record->line);
            p.name = record->field(name);
            requireShortText(p.name, u"Name", path, record->line);
            p.firstName = record->field(firstName);
            requireShortText(p.firstName, u"Vorname", path, record->line);
            p.className = record->field(className);
            requireShortText(p.className, u"Klasse", path, record->line);
            list.participants.push_back(std::move(p));
        });
    });
    if (table.headerLine == 0)
        requireColumn(table, u"Nr", path);
    return list;
}

SponsorList ReadSponsorList(QByteArrayView bytes, const QString &path)
{
    const QString text = withPath(path, [&] { return DecodeListBytes(bytes); });
    SponsorList list;
    list.path = path;
    qsizetype nr = -1, sponsor = -1, perLap = -1, fixed = -1, cap = -1, address = -1;
    const ListTable table = withPath(path, [&] {
        return ReadListRecords(text, [&](const ListTable &header, const ListRecord *record) {
            if (!record) {
                nr = requireColumn(header, u"Nr", path);
                sponsor = requireColumn(header, u"Sponsor", path);
                perLap = header.column(u"Betrag je Runde");
                fixed = header.column(u"Festbetrag");
                cap = header.column(u"Höchstbetrag");
                address = header.column(u"Anschrift");
                return;
            }
            Pledge p;
            p.line = record->line;
            p.number = parseNumber(record->field(nr), path, record->line);
            p.sponsor = record->field(sponsor);
            if (onlyBlanks(p.sponsor))
                failValue(QStringLiteral("Der Sponsor fehlt."), path, record->line);
            requireShortText(p.sponsor, u"Sponsor", path, record->line);
            p.perLap = parseAmount(record->field(perLap), path, record->line);
            p.fixed = parseAmount(record->field(fixed), path, record->line);
            if (const QString capText = record->field(cap); !capText.isEmpty())
                p.cap = parseAmount(capText, path, record->line);
            p.address = record->field(address);
            requireAddress(p.address, path, record->line);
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
        right = count == 1 ? QStringLiteral("1 Zusage") : QStringLiteral("%1 Zusagen").arg(count);
    }
    return left + QStringLiteral(", ") + right;
}

} // namespace sponsoring
