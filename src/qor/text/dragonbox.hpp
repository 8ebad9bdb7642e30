// The shortest round-trip decimal form of a binary64 (toDecimal64), and the layout of such a form
// as text in a caller's 65-char buffer (toChars, formatDigits and the digit writers).
// Digit generation knows nothing of text; formatDigits knows nothing of binary floats. Nothing
// here allocates, keeps state or uses floating-point arithmetic on the digit path.
#pragma once

#include <cstdint>

namespace qor::text {

// The size of the character buffer that toChars and formatDigits write into. A text takes at
// most 26 characters (sign, "0.", six zeros, 17 digits); the scratch writes of the layout stay
// within the first 35.
inline constexpr int FloatBufferSize = 65;

// A decimal form D x 10^E of a positive finite value. D may end in zero digits.
struct Decimal64 {
  std::uint64_t significand;  // D, 1 <= D < 10^17
  std::int32_t exponent;      // E
};

// Digit generation for a finite non-zero value given by its raw fields (one 128 x 64-bit
// multiplication in the common case, the exact Dragonbox algorithm for the rest):
// the fewest digits that read back as the same value under round-to-nearest-even (interval end
// points count for even binary significands), nearest to the value among those, ties to even
// D; the narrower interval below an exact power of two is honoured. Integral values below 2^53
// come out as {the integer, 0}. Other results may carry trailing zero digits in D.
Decimal64 toDecimal64(std::uint64_t significandField, std::uint64_t exponentField);

// The number of decimal digits of d, 1 to 17 (d < 10^17).
int decimalLength(std::uint64_t d);

// Writes the eight digits of digits (0 < digits < 10^8, with leading zeros) to dst[0..7] and
// returns how many of them are trailing zeros (0 to 7).
int utoa8DigitsSkipTrailingZeros(char* dst, std::uint32_t digits);

// Writes the digits of d (0 < d < 10^17) back to front so that the last one stands just before
// buffer[end], and returns how many of them are trailing zeros. Trailing groups of zeros are
// counted but not written: the caller has pre-set that part of the buffer to '0'.
int printDecimalDigitsBackwards(char* buffer, int end, std::uint64_t d);

// Lays out d x 10^e (0 < d < 10^17) from buffer[pos] (behind a sign already written) and
// returns the index behind the text: fixed notation for -6 <= P <= 17 (P = digits of d + e),
// scientific otherwise; integral fixed forms end in ".0" when appendDotZero is set.
int formatDigits(char (&buffer)[FloatBufferSize], int pos, std::uint64_t d, std::int32_t e,
                 bool appendDotZero);

// Writes the text of x from buffer[0] and returns its length; no terminator is written.
// "nan" (never signed), "inf", "-inf"; zeros are "0.0" and "-0.0" ("0", "-0" without
// appendDotZero); every other value is written as formatDigits lays out what toDecimal64 gives
// (the common values go from the one multiplication straight to their digit groups).
int toChars(char (&buffer)[FloatBufferSize], double x, bool appendDotZero);

// The same text as toChars. Its length comes from the digit generation's own values where they
// settle it (scientific texts whose digits end in a nonzero one: most values of random bits),
// not from the laid-out digits, so that a caller that allocates by the length (toString) does
// so while the digits are still being made. One branch more than toChars, which stays the
// faster of the two into a caller's buffer.
int toCharsEarlyLength(char (&buffer)[FloatBufferSize], double x, bool appendDotZero);

}  // namespace qor::text
