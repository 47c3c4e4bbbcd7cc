#pragma once

#include <QString>
#include <QStringView>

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

// All three normalised and checked.
PayeeAccount CheckedPayee(QStringView name, QStringView iban, QStringView bic);

// Counts code points: a surrogate pair is one character.
qsizetype CodePointCount(QStringView text);

} // namespace payments
