/*
 * Turns typed name, IBAN and BIC into a payee account, or into a list of what is wrong with them.
 * The normalisers return cleaned text or throw platform::ConversionError with a German message.
 * CheckPayee runs them through NormalizedPayeeField and turns a throw into a PayeeProblem, so one
 * bad field does not hide the next. No state is kept between calls.
 */
#include "payments/account.h"

#include "payments/mod97.h"
#include "platform/errors.h"

#include <array>

namespace payments {

namespace {

struct CountryLength {
    char16_t code[2];
    int length;
};

// The countries of the SEPA schemes with the length of their IBANs (the IBAN registry). A SEPA
// transfer goes to no other country, so a payee elsewhere cannot be paid by the code.
constexpr std::array<CountryLength, 41> kCountries{{
    {{u'A', u'D'}, 24}, {{u'A', u'L'}, 28}, {{u'A', u'T'}, 20}, {{u'B', u'E'}, 16}, {{u'B', u'G'}, 22},
    {{u'C', u'H'}, 21}, {{u'C', u'Y'}, 28}, {{u'C', u'Z'}, 24}, {{u'D', u'E'}, 22}, {{u'D', u'K'}, 18},
    {{u'E', u'E'}, 20}, {{u'E', u'S'}, 24}, {{u'F', u'I'}, 18}, {{u'F', u'R'}, 27}, {{u'G', u'B'}, 22},
    {{u'G', u'I'}, 23}, {{u'G', u'R'}, 27}, {{u'H', u'R'}, 21}, {{u'H', u'U'}, 28}, {{u'I', u'E'}, 22},
    {{u'I', u'S'}, 26}, {{u'I', u'T'}, 27}, {{u'L', u'I'}, 21}, {{u'L', u'T'}, 20}, {{u'L', u'U'}, 20},
    {{u'L', u'V'}, 21}, {{u'M', u'C'}, 27}, {{u'M', u'D'}, 24}, {{u'M', u'E'}, 22}, {{u'M', u'K'}, 19},
    {{u'M', u'T'}, 31}, {{u'N', u'L'}, 18}, {{u'N', u'O'}, 15}, {{u'P', u'L'}, 28}, {{u'P', u'T'}, 25},
    {{u'R', u'O'}, 24}, {{u'S', u'E'}, 24}, {{u'S', u'I'}, 19}, {{u'S', u'K'}, 24}, {{u'S', u'M'}, 27},
    {{u'V', u'A'}, 22},
}};

// Reads the first two characters unchecked, so the caller must have made sure they exist. 0 means
// the country is not in the table.
int countryLength(QStringView iban)
{
    for (const CountryLength &c : kCountries) {
        if (iban[0] == QChar(c.code[0]) && iban[1] == QChar(c.code[1]))
            return c.length;
    }
    return 0;
}

// ASCII only: QChar::isUpper would also let through letters such as "Ä".
bool isUpperLetter(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

[[noreturn]] void refuseIban(QStringView text, const QString &reason)
{
    // Both values go in with one arg call, so a "%2" typed by the user is not taken for a
    // placeholder.
    throw platform::ConversionError(QStringLiteral("\"%1\" ist keine gültige IBAN: %2").arg(text, reason));
}

} // namespace

qsizetype CodePointCount(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The low half is skipped with its high half; a surrogate without its partner counts as
        // one.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

QString NormalizedIban(QStringView text)
{
    QString iban;
    iban.reserve(text.size());
    for (const QChar c : text) {
        // Blanks go wherever they stand, no-break spaces too. A line break stays in and is refused
        // below if other text is given.
        if (c == u' ' || c == u'\t' || c == QChar(0xA0))
            continue;
        iban.append(c.toUpper());
    }
    // Messages quote the input with its own case and inner blanks, so the user recognises it.
    const QString shown = text.trimmed().toString();
    if (shown.isEmpty())
        throw platform::ConversionError(QStringLiteral("Die IBAN fehlt."));
    for (const QChar c : iban) {
        if (!isUpperLetter(c) && !isDigit(c))
            refuseIban(shown, QStringLiteral("Sie darf nur Buchstaben und Ziffern enthalten."));
    }
    // The size test comes first because it guards the four indexes here and the two in
    // countryLength.
    if (iban.size() < 4 || !isUpperLetter(iban[0]) || !isUpperLetter(iban[1]) || !isDigit(iban[2]) || !isDigit(iban[3]))
        refuseIban(shown, QStringLiteral("Sie muss mit dem Länderkennzeichen und zwei Prüfziffern beginnen."));
    const int length = countryLength(iban);
    if (length == 0)
        refuseIban(shown, QStringLiteral("Das Land \"%1\" gehört nicht zum SEPA-Raum.").arg(iban.left(2)));
    // "DE89 3704 0044 0532 0130 00" has 22 characters without blanks, which is the table's length
    // for DE.
    if (iban.size() != length)
        refuseIban(shown,
                   QStringLiteral("Eine IBAN aus \"%1\" hat %2 Zeichen, diese hat %3.")
                       .arg(iban.left(2), QString::number(length), QString::number(iban.size())));
    if (RearrangedMod97(iban) != 1)
        refuseIban(shown, QStringLiteral("Die Prüfziffern stimmen nicht."));
    return iban;
}

QString PrintedIban(QStringView iban)
{
    QString printed;
    // mid stops at the end of the text, so 22 characters give five groups of four and one of two.
    for (qsizetype i = 0; i < iban.size(); i += 4) {
        if (i > 0)
            printed.append(u' ');
        printed.append(iban.mid(i, 4));
    }
    return printed;
}

QString NormalizedBic(QStringView text)
{
    const QString bic = text.trimmed().toString().toUpper();
    if (bic.isEmpty())
        return bic;
    bool ok = bic.size() == 8 || bic.size() == 11;
    // A wrong length skips the loop, and the first bad character ends it. Digits are accepted only
    // from the seventh character on.
    for (qsizetype i = 0; ok && i < bic.size(); ++i)
        ok = isUpperLetter(bic[i]) || (i >= 6 && isDigit(bic[i]));
    if (!ok)
        throw platform::ConversionError(
            QStringLiteral("\"%1\" ist keine gültige BIC: Sie hat 8 oder 11 Zeichen, sechs Buchstaben und dann "
                           "Buchstaben oder Ziffern.")
                .arg(text.trimmed()));
    return bic;
}

QString NormalizedPayeeName(QStringView text)
{
    const QString name = text.trimmed().toString();
    if (name.isEmpty())
        throw platform::ConversionError(QStringLiteral("Der Name des Empfängers fehlt."));
    // Trimming has already removed line breaks and tabs at the ends, so only those inside the name
    // are refused.
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            throw platform::ConversionError(
                QStringLiteral("Der Name des Empfängers darf keinen Zeilenumbruch und kein Steuerzeichen enthalten."));
    }
    const qsizetype length = CodePointCount(name);
    if (length > MaxPayeeNameLength)
        throw platform::ConversionError(
            QStringLiteral("Der Name des Empfängers hat %1 Zeichen; erlaubt sind höchstens %2.")
                .arg(QString::number(length), QString::number(MaxPayeeNameLength)));
    return name;
}

QString NormalizedPayeeField(PayeeField field, QStringView text)
{
    switch (field) {
    case PayeeField::Name:
        return NormalizedPayeeName(text);
    case PayeeField::Iban:
        return NormalizedIban(text);
    case PayeeField::Bic:
        return NormalizedBic(text);
    }
    // A new PayeeField needs its own case above: getting here is undefined behaviour in a release
    // build.
    Q_UNREACHABLE();
    return {};
}

// Counts blank needed fields only; a field that is filled in but invalid leaves this false.
bool PayeeCheck::incomplete() const
{
    for (const PayeeProblem &problem : problems) {
        if (problem.missing)
            return true;
    }
    return false;
}

PayeeCheck CheckPayee(QStringView name, QStringView iban, QStringView bic)
{
    PayeeCheck check;
    // The result then has neither payee nor problems, so callers cannot take an empty problem list
    // as proof of a payee.
    if (name.trimmed().isEmpty() && iban.trimmed().isEmpty() && bic.trimmed().isEmpty())
        return check;
    PayeeAccount account;
    // The order of the rows sets the order of the problems. The value pointers lead into account,
    // which must stay in place while the loop runs.
    const struct {
        PayeeField field;
        QStringView text;
        QString *value;
        bool needed;
    } fields[] = {{PayeeField::Name, name, &account.name, true},
                  {PayeeField::Iban, iban, &account.iban, true},
                  {PayeeField::Bic, bic, &account.bic, false}};
    for (const auto &f : fields) {
        try {
            *f.value = NormalizedPayeeField(f.field, f.text);
        } catch (const platform::ConversionError &error) {
            // With a name and a blank IBAN, the one problem is Iban with missing true; a mistyped
            // IBAN gives missing false.
            check.problems.push_back({f.field, f.needed && f.text.trimmed().isEmpty(), error.message()});
        }
    }
    // After a failure account may be half filled, so it is handed over only when no field failed.
    if (check.problems.empty())
        check.payee = std::move(account);
    return check;
}

} // namespace payments
