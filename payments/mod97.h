#pragma once

#include <QStringView>

namespace payments {

// The check of ISO 7064 MOD 97-10 that IBANs (ISO 13616) and creditor references (ISO 11649)
// share. Text holds digits and the letters A..Z only: a digit counts as one decimal place, a
// letter as two (A = 10 ... Z = 35).

// The text read as one number, continued from remainder, modulo 97.
int Mod97(QStringView text, int remainder = 0);

// The same with the first four characters (country or "RF", and the check digits) moved
// behind the rest: 1 when the check digits are right.
int RearrangedMod97(QStringView text);

} // namespace payments
