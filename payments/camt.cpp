#include "payments/camt.h"

#include "platform/errors.h"

#include <QBuffer>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <vector>

namespace payments {

namespace {

// The element names an entry is read by; every other element is kept only as a place in the tree.
constexpr std::array<QStringView, 31> kNames{
    u"Ntry", u"Amt",         u"CdtDbtInd",    u"Sts",      u"Cd",     u"BookgDt", u"ValDt",   u"Dt",
    u"DtTm", u"AcctSvcrRef", u"AddtlNtryInf", u"NtryDtls", u"TxDtls", u"AmtDtls", u"TxAmt",   u"RltdPties",
    u"Dbtr", u"Pty",         u"Nm",           u"DbtrAcct", u"Id",     u"IBAN",    u"RmtInf",  u"Ustrd",
    u"Strd", u"CdtrRefInf",  u"Ref",          u"RvslInd",  u"RtrInf", u"Cdtr",    u"CdtrAcct"};

int nameId(QStringView name)
{
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name)
            return int(i);
    }
    return -1;
}

// One Ntry element and everything inside it, in document order; node 0 is the Ntry itself.
// Names are kept as indexes into kNames, so a large statement costs few allocations.
class EntryTree {
public:
    struct Node {
        int name = -1;
        int parent = -1;
        int end = 0; // one past the last node inside it
        QString text;
        QString currency; // the Ccy attribute of an Amt
    };

    // Reads from the Ntry's start element to its end; iterative, so deep nesting cannot
    // exhaust the stack.
    void read(QXmlStreamReader &xml)
    {
        nodes_.clear();
        line_ = xml.lineNumber();
        int open = addNode(xml, -1);
        while (open >= 0 && !xml.atEnd()) {
            switch (xml.readNext()) {
            case QXmlStreamReader::StartElement:
                open = addNode(xml, open);
                break;
            case QXmlStreamReader::EndElement:
                nodes_[std::size_t(open)].end = int(nodes_.size());
                open = nodes_[std::size_t(open)].parent;
                break;
            case QXmlStreamReader::Characters:
                if (nodes_[std::size_t(open)].name >= 0)
                    nodes_[std::size_t(open)].text += xml.text();
                break;
            default:
                break;
            }
        }
    }

    qint64 line() const { return line_; }

    // The children of node with the name, in document order. Steps from child to child over
    // their insides, so a batch of thousands of transactions is read in linear time.
    std::vector<int> childrenNamed(int node, QStringView name) const
    {
        std::vector<int> found;
        const int id = nameId(name);
        if (node < 0 || id < 0)
            return found;
        for (int i = node + 1; i < at(node).end; i = at(i).end) {
            if (at(i).name == id)
                found.push_back(i);
        }
        return found;
    }

    // The first node along the path of child names from node, or -1.
    int find(int node, std::initializer_list<QStringView> path) const
    {
        for (const QStringView name : path) {
            if (node < 0)
                return -1;
            const int id = nameId(name);
            int next = -1;
            for (int i = node + 1; id >= 0 && i < at(node).end; i = at(i).end) {
                if (at(i).name == id) {
                    next = i;
                    break;
                }
            }
            node = next;
        }
        return node;
    }

    const Node &at(int node) const { return nodes_[std::size_t(node)]; }

    // Whether an element of that name stands anywhere in the entry.
    bool contains(QStringView name) const
    {
        const int id = nameId(name);
        return std::any_of(nodes_.begin(), nodes_.end(), [id](const Node &n) { return n.name == id; });
    }

    // The node's own text, trimmed; empty for no node.
    QString text(int node) const { return node < 0 ? QString() : nodes_[std::size_t(node)].text.trimmed(); }

private:
    int addNode(QXmlStreamReader &xml, int parent)
    {
        Node node;
        node.name = nameId(xml.name());
        node.parent = parent;
        static const int amount = nameId(u"Amt");
        if (node.name == amount) {
            for (const QXmlStreamAttribute &attribute : xml.attributes()) {
                if (attribute.name() == u"Ccy")
                    node.currency = attribute.value().trimmed().toString();
            }
        }
        nodes_.push_back(std::move(node));
        return int(nodes_.size()) - 1;
    }

    std::vector<Node> nodes_;
    qint64 line_ = 0;
};

[[noreturn]] void fail(const QString &message, const QString &source, qint64 line)
{
    platform::AppError error(message);
    error.setPosition({source, line});
    throw error;
}

// "46", "46.5", "46.50"; further decimals only as zeros.
std::optional<sponsoring::Cents> parseXmlAmount(QStringView text)
{
    sponsoring::Cents euros = 0;
    qsizetype i = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        euros = euros * 10 + (text[i].unicode() - u'0');
        if (euros > MaxBookingAmount / 100)
            return std::nullopt;
        ++i;
    }
    if (i == 0)
        return std::nullopt;
    sponsoring::Cents cents = 0;
    if (i < text.size()) {
        if (text[i] != u'.' || i + 1 == text.size())
            return std::nullopt;
        int place = 0;
        for (++i; i < text.size(); ++i, ++place) {
            const QChar c = text[i];
            if (c < u'0' || c > u'9')
                return std::nullopt;
            if (place == 0)
                cents += (c.unicode() - u'0') * 10;
            else if (place == 1)
                cents += c.unicode() - u'0';
            else if (c != u'0')
                return std::nullopt;
        }
    }
    return euros * 100 + cents;
}

// The three messages; version .001.01 named them with their version.
bool isMessage(QStringView name)
{
    if (name.endsWith(u"V01"))
        name.chop(3);
    return name == u"BkToCstmrStmt" || name == u"BkToCstmrAcctRpt" || name == u"BkToCstmrDbtCdtNtfctn";
}

// The bank's reference; the placeholders some banks write where they have none would otherwise
// make every such booking the same one.
QString servicerReference(const EntryTree &entry)
{
    const QString reference = entry.text(entry.find(0, {u"AcctSvcrRef"}));
    if (reference.compare(u"NONREF", Qt::CaseInsensitive) == 0
        || reference.compare(u"NOTPROVIDED", Qt::CaseInsensitive) == 0)
        return QString();
    return reference;
}

QDate entryDate(const EntryTree &entry, const QString &source)
{
    for (const QStringView dateElement : {QStringView(u"BookgDt"), QStringView(u"ValDt")}) {
        const int dt = entry.find(0, {dateElement, u"Dt"});
        const int dtTm = entry.find(0, {dateElement, u"DtTm"});
        if (dt < 0 && dtTm < 0)
            continue;
        // A date may carry a time zone, a date and time always carries a time: the day is
        // the first ten characters either way.
        const QString text = entry.text(dt >= 0 ? dt : dtTm);
        const QDate date = QDate::fromString(text.left(10), u"yyyy-MM-dd");
        if (!date.isValid())
            fail(QStringLiteral("Das Buchungsdatum \"%1\" ist ungültig.").arg(text), source, entry.line());
        return date;
    }
    fail(QStringLiteral("Eine Gutschrift hat kein Buchungsdatum."), source, entry.line());
}

sponsoring::Cents amountOf(const EntryTree &entry, int amt, const QString &source)
{
    const QString text = entry.text(amt);
    const std::optional<sponsoring::Cents> amount = parseXmlAmount(text);
    if (!amount)
        fail(QStringLiteral("Der Betrag \"%1\" ist ungültig.").arg(text), source, entry.line());
    return *amount;
}

// The amount of one transaction of a batch: its own, else the one in its amount details, in
// euros either way. Nothing for a transaction in another currency, which is left out.
std::optional<sponsoring::Cents> detailAmount(const EntryTree &entry, int detail, const QString &source)
{
    bool foreign = false;
    for (const int amt : {entry.find(detail, {u"Amt"}), entry.find(detail, {u"AmtDtls", u"TxAmt", u"Amt"})}) {
        if (amt < 0)
            continue;
        if (entry.at(amt).currency == u"EUR")
            return amountOf(entry, amt, source);
        foreign = true;
    }
    if (!foreign)
        fail(QStringLiteral("Eine Einzelbuchung einer Sammelbuchung hat keinen Betrag."), source, entry.line());
    return std::nullopt;
}

int partyName(const EntryTree &entry, int detail, QStringView party)
{
    const int name = entry.find(detail, {u"RltdPties", party, u"Nm"});
    return name >= 0 ? name : entry.find(detail, {u"RltdPties", party, u"Pty", u"Nm"});
}

void readEntry(const EntryTree &entry, const QString &source, std::vector<Booking> &bookings)
{
    const QString indicator = entry.text(entry.find(0, {u"CdtDbtInd"}));
    // Money taken back: a debit that reverses a credit or returns it.
    const bool takenBack = indicator == u"DBIT"
        && (entry.text(entry.find(0, {u"RvslInd"})).compare(u"true", Qt::CaseInsensitive) == 0
            || entry.contains(u"RtrInf"));
    if (indicator != u"CRDT" && !takenBack)
        return;
    const int status = entry.find(0, {u"Sts"});
    const int statusCode = entry.find(status, {u"Cd"});
    if (entry.text(statusCode >= 0 ? statusCode : status) != u"BOOK")
        return;
    const int amt = entry.find(0, {u"Amt"});
    if (amt < 0 || entry.at(amt).currency != u"EUR")
        return;
    const QDate date = entryDate(entry, source);
    const QString reference = servicerReference(entry);
    const int sign = takenBack ? -1 : 1;

    std::vector<int> details;
    for (const int group : entry.childrenNamed(0, u"NtryDtls")) {
        for (const int detail : entry.childrenNamed(group, u"TxDtls"))
            details.push_back(detail);
    }
    if (details.empty()) {
        bookings.push_back({date, sign * amountOf(entry, amt, source), QString(), QString(),
                            entry.text(entry.find(0, {u"AddtlNtryInf"})), reference, 0});
        return;
    }
    for (std::size_t k = 0; k < details.size(); ++k) {
        const int detail = details[k];
        // The booked amount in euros decides; a single transaction's own may be another currency's.
        const std::optional<sponsoring::Cents> amount =
            details.size() == 1 ? amountOf(entry, amt, source) : detailAmount(entry, detail, source);
        if (!amount)
            continue;
        Booking booking;
        booking.date = date;
        booking.amount = sign * *amount;
        // Money taken back names the one it goes back to as debtor or, as some banks see it, creditor.
        int name = partyName(entry, detail, u"Dbtr");
        int iban = entry.find(detail, {u"RltdPties", u"DbtrAcct", u"Id", u"IBAN"});
        if (takenBack && name < 0)
            name = partyName(entry, detail, u"Cdtr");
        if (takenBack && iban < 0)
            iban = entry.find(detail, {u"RltdPties", u"CdtrAcct", u"Id", u"IBAN"});
        booking.name = entry.text(name);
        booking.iban = entry.text(iban);
        const int remittance = entry.find(detail, {u"RmtInf"});
        QString text;
        for (const int part : entry.childrenNamed(remittance, u"Ustrd"))
            text += entry.at(part).text;
        text = text.trimmed();
        QStringList references;
        for (const int structured : entry.childrenNamed(remittance, u"Strd")) {
            for (const int creditorReference : entry.childrenNamed(structured, u"CdtrRefInf")) {
                for (const int ref : entry.childrenNamed(creditorReference, u"Ref"))
                    references.append(entry.text(ref));
            }
        }
        if (!references.isEmpty())
            text = (text + u' ' + references.join(u' ')).trimmed();
        if (text.isEmpty() && takenBack)
            text = entry.text(entry.find(0, {u"AddtlNtryInf"}));
        booking.text = text;
        booking.servicerReference = reference;
        booking.detail = int(k);
        bookings.push_back(std::move(booking));
    }
}

// The German words for what the XML reader found wrong; its own are English.
QString xmlProblem(const QXmlStreamReader &xml)
{
    switch (xml.error()) {
    case QXmlStreamReader::PrematureEndOfDocumentError:
        return QStringLiteral("Die Datei endet mitten im XML; sie ist wohl nicht vollständig heruntergeladen.");
    case QXmlStreamReader::NotWellFormedError:
        return QStringLiteral("Das XML ist nicht wohlgeformt (etwa ein Element ohne sein Ende, ein ungültiges "
                              "Zeichen oder eine falsche Zeichenkodierung).");
    default:
        break;
    }
    return QStringLiteral("Das XML ist fehlerhaft.");
}

// The Ccy of an account element, read to its end; empty when it names none.
QString accountCurrency(QXmlStreamReader &xml)
{
    QString currency;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 2 && xml.name() == u"Ccy")
                currency = xml.readElementText().trimmed();
            if (xml.tokenType() == QXmlStreamReader::EndElement)
                --depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return currency;
}

// Moves to the next start element; false at the end or on an error.
bool nextStart(QXmlStreamReader &xml)
{
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement)
            return true;
        if (token == QXmlStreamReader::EndElement)
            return false;
    }
    return false;
}

} // namespace

std::optional<Statement> ReadCamt(QByteArrayView bytes, const QString &source)
{
    // Read through a device in pieces: the reader would otherwise decode the whole file at once,
    // twice its size again. The buffer only points at the bytes.
    QByteArray raw = QByteArray::fromRawData(bytes.data(), bytes.size());
    QBuffer device(&raw);
    device.open(QIODevice::ReadOnly);
    QXmlStreamReader xml(&device);
    if (!nextStart(xml) || xml.name() != u"Document" || !nextStart(xml) || !isMessage(xml.name()))
        return std::nullopt;

    Statement statement;
    statement.source = source;
    EntryTree entry;
    QString foreignAccount;    // the first account's currency that is not euros
    bool accountNamed = false; // whether any account names its currency
    QString entryCurrency;     // the first entry's currency that is not euros
    bool euroEntry = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"Acct") {
            const QString currency = accountCurrency(xml);
            if (!currency.isEmpty()) {
                accountNamed = true;
                if (currency != u"EUR" && foreignAccount.isEmpty())
                    foreignAccount = currency;
            }
            continue;
        }
        if (xml.name() != u"Ntry")
            continue;
        entry.read(xml);
        if (xml.hasError())
            break;
        const int amt = entry.find(0, {u"Amt"});
        const QString currency = amt < 0 ? QString() : entry.at(amt).currency;
        if (currency == u"EUR")
            euroEntry = true;
        else if (!currency.isEmpty() && entryCurrency.isEmpty())
            entryCurrency = currency;
        readEntry(entry, source, statement.bookings);
    }
    if (xml.hasError())
        fail(QStringLiteral("Der Kontoauszug ist beschädigt: %1").arg(xmlProblem(xml)), source, xml.lineNumber());
    const QString foreign = accountNamed ? foreignAccount : (euroEntry ? QString() : entryCurrency);
    if (!foreign.isEmpty())
        throw platform::AppError(
            QStringLiteral("Der Kontoauszug \"%1\" gehört zu einem Konto in %2; das Programm liest nur Euro-Konten.")
                .arg(source, foreign));
    return statement;
}

} // namespace payments
