#include "evaluation/gaptest.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace evaluation {

namespace {

static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<double>::digits == 53);

// Fixed point: a value is an integer times 2^-96. Every day fraction (0 or at least 2^-27, with
// a 53-bit significand) is a multiple of 2^-79, so it and any difference of two are exact here,
// and the quotient of the division below keeps more than 64 significant bits.
__extension__ typedef unsigned __int128 Fixed; // GCC and Clang
constexpr int FractionBits = 96;
constexpr int ExtendedDigits = 64;
constexpr int DoubleDigits = 53;

int bitLength(Fixed v)
{
    const auto high = std::uint64_t(v >> 64);
    if (high != 0)
        return 64 + int(std::bit_width(high));
    return int(std::bit_width(std::uint64_t(v)));
}

// Rounds v to `digits` significant bits, to nearest with ties to even. `inexact` says that the
// true value lies strictly above v by less than one unit; v must then have more than `digits`
// bits, so that the unit lies below the rounding position.
Fixed roundToDigits(Fixed v, int digits, bool inexact = false)
{
    const int length = bitLength(v);
    if (length <= digits) {
        Q_ASSERT(!inexact);
        return v;
    }
    const int shift = length - digits;
    Fixed kept = v >> shift;
    const Fixed rest = v & ((Fixed(1) << shift) - 1);
    const Fixed half = Fixed(1) << (shift - 1);
    if (rest > half || (rest == half && (inexact || (kept & 1) != 0)))
        ++kept;
    return kept << shift;
}

// Both steps of rounding: to the 64-bit significand of the x87 extended format, then to double.
Fixed roundTwice(Fixed v, bool inexact = false)
{
    return roundToDigits(roundToDigits(v, ExtendedDigits, inexact), DoubleDigits);
}

// v has at most 53 significant bits, so the conversion is exact.
double toDouble(Fixed v)
{
    const int shift = std::max(bitLength(v) - DoubleDigits, 0);
    return std::ldexp(double(std::uint64_t(v >> shift)), shift - FractionBits);
}

Fixed toFixed(double fraction)
{
    Q_ASSERT(fraction >= 0.0 && fraction < 1.0);
    if (fraction == 0.0)
        return 0;
    const auto bits = std::bit_cast<std::uint64_t>(fraction);
    const int biased = int(bits >> 52);
    Q_ASSERT(biased != 0); // no subnormals among day fractions
    const std::uint64_t significand = (bits & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1) << 52);
    // fraction = significand * 2^(biased - 1075)
    const int shift = biased - 1075 + FractionBits;
    Q_ASSERT(shift >= 0);
    return Fixed(significand) << shift;
}

struct SignedFixed {
    bool negative;
    Fixed magnitude;
};

SignedFixed roundedGap(double earlier, double later)
{
    const Fixed a = toFixed(later);
    const Fixed b = toFixed(earlier);
    if (a >= b)
        return {false, roundTwice(a - b)};
    return {true, roundTwice(b - a)};
}

} // namespace

double DayFraction(qint32 milliseconds)
{
    Q_ASSERT(milliseconds >= 0 && milliseconds < MillisecondsPerDay);
    const Fixed scaled = Fixed(std::uint32_t(milliseconds)) << FractionBits;
    const Fixed quotient = scaled / Fixed(MillisecondsPerDay);
    const bool inexact = quotient * Fixed(MillisecondsPerDay) != scaled;
    return toDouble(roundTwice(quotient, inexact));
}

double RoundedGap(double earlier, double later)
{
    const SignedFixed gap = roundedGap(earlier, later);
    const double magnitude = toDouble(gap.magnitude);
    return gap.negative ? -magnitude : magnitude;
}

bool GapCounts(double earlier, double later, qint32 minLapSeconds)
{
    const SignedFixed gap = roundedGap(earlier, later);
    // gap seconds = ±magnitude * 86,400 * 2^-96, compared with minLapSeconds without rounding.
    const Fixed gapScaled = gap.magnitude * 86'400u;
    const Fixed minScaled = Fixed(std::uint64_t(std::abs(qint64(minLapSeconds)))) << FractionBits;
    if (!gap.negative || gap.magnitude == 0)
        return minLapSeconds <= 0 || gapScaled >= minScaled;
    return minLapSeconds < 0 && gapScaled <= minScaled;
}

} // namespace evaluation
