#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace payments {

// The account the sponsors pay into, as the payment code names it.
struct PayeeAccount {
    QString name;
    QString iban; // without blanks, upper case
    QString bic;  // empty when none is given
};

inline constexpr qsizetype MaxPayeeNameLength = 70;

// The IBAN without blanks in upper case, once it is one: letters and digits only, a country of
// the SEPA area with its length, and check digits that pass the mod-97 test. Throws
// platform::ConversionError with the reason otherwise.
QString NormalizedIban(QStringView text);

// In groups of four, as printed: "DE89 3704 0044 0532 0130 00".
QString PrintedIban(QStringView iban);

// The BIC in upper case, surrounding blanks removed: 8 or 11 characters, six letters and then
// letters or digits. An empty or blank text is no BIC and gives an empty one. Throws
// platform::ConversionError otherwise.
QString NormalizedBic(QStringView text);

// The name trimmed: not empty, no line breaks or other control characters, at most 70
// characters (code points). Throws platform::ConversionError otherwise.
QString NormalizedPayeeName(QStringView text);

// The fields of a payee, in the order they are checked.
enum class PayeeField { Name, Iban, Bic };

// One field checked and normalised by its own check above.
QString NormalizedPayeeField(PayeeField field, QStringView text);

// A field that keeps name, IBAN and BIC from making a payee, and why.
struct PayeeProblem {
    PayeeField field = PayeeField::Name;
    bool missing = false; // blank although a payee needs it; otherwise not valid
    QString reason;       // the field's own check's message
    bool operator==(const PayeeProblem &) const = default;
};

// What name, IBAN and BIC make by the one rule for a payee.
struct PayeeCheck {
    std::optional<PayeeAccount> payee;  // normalised; only when nothing is wrong and something is given
    std::vector<PayeeProblem> problems; // in field order: the first is the one to correct first

    // The name or the IBAN is missing while something else is given.
    bool incomplete() const;
};

// The rule for a payee, for whatever asks for one (dialog, command line, event file): three
// blank fields make no payee and are no fault; otherwise the name and the IBAN are needed, the
// BIC may be left out, and each field given must pass its own check.
PayeeCheck CheckPayee(QStringView name, QStringView iban, QStringView bic);

// Counts code points: a surrogate pair is one character.
qsizetype CodePointCount(QStringView text);

} // namespace payments
