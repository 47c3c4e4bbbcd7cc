#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace payments {

// The characters of an event code, chosen so that none is mistaken for another when typed.
inline constexpr char16_t EventCodeAlphabet[] = u"ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
inline constexpr qsizetype EventCodeLength = 4;
inline constexpr int MaxSponsorNumber = 9999;

// Four characters of EventCodeAlphabet.
bool IsEventCode(QStringView code);

// The two check digits of an RF creditor reference (ISO 11649) for body (upper-case letters
// and digits): 98 - (body + "RF00" read as a number, A=10 ... Z=35) mod 97.
int ReferenceCheckDigits(QStringView body);

// A compact reference "RF" + two digits + body whose check digits are right.
bool IsValidReference(QStringView compact);

// A sponsor's reference without blanks: "RF" + check digits + event code + the number with
// four digits, e.g. "RF92K7Q20017" for "K7Q2" and 17. Throws platform::ConversionError for a
// code that is no event code or a number outside 1..9999.
QString SponsorReference(QStringView eventCode, int sponsorNumber);

// In groups of four, as printed on letters and in the payment code: "RF92 K7Q2 0017".
QString PrintedReference(QStringView compact);

// The sponsor numbers that text names by a reference of the event: every character that is
// not an ASCII letter or digit is dropped, the rest upper-cased, and every place (overlapping
// ones included) reading "RF", two digits, the code and four digits with right check digits
// counts. Each number once, in the order of its first place; 0000 is no number.
std::vector<int> ReferencedSponsorNumbers(QStringView text, QStringView eventCode);

} // namespace payments
