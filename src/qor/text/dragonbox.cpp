// The shortest round-trip digits of a binary64 with one 128 x 64-bit multiplication in the common
// case, falling back to the exact Dragonbox algorithm (dragonbox_exact.cpp) for the shorter
// interval below a power of two and for the rare values the 64-bit fraction cannot decide; then
// the fixed or scientific layout into a 65-char buffer, sixteen digits at once by arithmetic.
// toChars takes the common values from the product straight to their seventeen-digit form.
#include "qor/text/dragonbox.hpp"

#include <array>
#include <bit>
#include <cstring>

#include "qor/text/detail/digit_words.hpp"
#include "qor/text/detail/dragonbox_cache.hpp"
#include "qor/text/detail/dragonbox_exact.hpp"
#include "qor/text/detail/dragonbox_internal.hpp"
#include "qor/text/digitsutils.hpp"

// The public entry points below wrap these bodies; toChars inlines them all into one function.
#define QOR_ALWAYS_INLINE [[gnu::always_inline]] inline

namespace qor::text {

namespace {

using namespace dragonbox_detail;  // the cached powers, constants and log approximations

// The regular rounding interval of w = c * 2^q (0 < c < 2^53): [(c - 1/2) 2^q, (c + 1/2) 2^q],
// end points included exactly when c is even. Let K = floor(q log10 2) + 1, so 10^(K-1) <= 2^q
// < 10^K, and u = w / 10^K, h = 2^(q-1) / 10^K (half the spacing, in units of 10^K). Then
// c/10 <= u < c < 2^53 and 1/20 <= h < 1/2, where h = 1/20 only for q = 0.
//  - The interval is 2h < 1 units wide, so it holds at most one multiple of 10^K: floor(u) when
//    frac(u) < h, floor(u) + 1 when 1 - frac(u) < h. A shorter candidate would be a multiple of
//    10^K too, so that one (if any) is the answer, with D = floor(u) or floor(u) + 1, E = K.
//  - Otherwise the nearest multiple of 10^(K-1), round(10 u), is at most 1/2 from 10 u and the
//    half-width is 10 h > 1/2: it lies strictly inside. No multiple of 10^K is inside, so no
//    candidate has fewer digits, and the nearest is the answer: D = 10 floor(u) + round(10
//    frac(u)), E = K - 1, exact ties to even. (For q = 0, 10 h = 1/2, but there w = c and
//    10 u = c are integers: round(10 u) is w itself.)
// The cached power phi = ceil(10^(-K) 2^(-e_k)) < 2^128 (relative error below 2^-127) is
// multiplied by c << shift; the upper 128 bits of the product are floor(u~ * 2^75) with
// u <= u~ < u + 2^53 * 2^-127 = u + 2^-74. So the integer part is floor(u) and the 64-bit
// fraction F satisfies F - 1 < frac(u) 2^64 < F + 1, except when u~ crosses an integer above u:
// then F = 0 (reported as "floor(u~) is inside", which it is: it lies 2^-74 from w) or
// F = 2^64 - 1 ("floor(u~) + 1 is inside", likewise right). The half-spacing H = floor(h~ 2^64)
// is phi's high word shifted, with H - 2^-64 < h 2^64 < H + 1. Hence:
//  - frac(u) < h is decided by F < H whenever |F - H| >= 2, and 1 - frac(u) < h by
//    2^64 - F < H whenever |2^64 - F - H| >= 2, both strictly, so end point rules never matter;
//  - round(10 frac(u)) = floor(X / 2^64) with X = 10 frac(u) 2^64 + 2^63 comes from 64-bit
//    arithmetic: with G = floor(F / 8) and v = 5 G + 2^59 (below 2^64), 16 v = 10 F - 10 (F mod
//    8) + 2^63, so v - 5/8 < X / 16 < v + 5. Hence floor(v / 2^60) is the digit whenever
//    v mod 2^60 is neither below 8 nor above 2^60 - 8 (and then X is no tie either).
// The remaining values (ties, end points on the decimal grid, near misses: about 2^-56 of them)
// go to the exact algorithm.
//
// What the one multiplication finds; the decimal form is decided unless undecided is set.
struct OneMultiplication {
  std::uint64_t integer;  // floor(u), 15 or 16 digits: 2^52 / 10 <= floor(u) < 2^53
  std::uint64_t digit;    // round(10 frac(u)), 0 to 10
  int bigK;               // K
  bool shorter;           // a multiple of 10^K is inside: floor(u) + upInside
  bool upInside;          // floor(u) + 1 is the one inside
  bool undecided;         // a tie or end point case: only the exact algorithm may answer
};

// w = c * 2^q with the exponent field of q (1 for the subnormals' q).
QOR_ALWAYS_INLINE OneMultiplication oneMultiplication(std::uint64_t c,
                                                      std::uint64_t exponentField) {
  const OneMulStep step = oneMulSteps[exponentField];
  const CachedPower& phi = cachedPowers[step.powerIndex];
  const int bigK = -CachedPowerMinK - step.powerIndex;

  const Uint128 product = umul192Upper128(c << step.shift, phi);
  const std::uint64_t integer = high64(product) >> 11;
  const std::uint64_t fraction = (high64(product) << 53) | (low64(product) >> 11);
  // h~ * 2^64 = phi * 2^(shift - 1) / 2^75: the high word shifted right by 12 - shift.
  const std::uint64_t halfSpacing = phi.high >> step.halfSpacingShift;

  const bool downInside = fraction < halfSpacing;
  const bool upInside = fraction > 0 - halfSpacing;  // 2^64 - F < H (false for F = 0)
  const bool shorter = downInside | upInside;
  // The 17th digit from the fraction, computed beside the above.
  const std::uint64_t tenths = (fraction >> 3) * 5 + (std::uint64_t{1} << 59);

  // The 17th digit's check is made for shorter forms too: that sends a few more of them (2^-56)
  // to the exact algorithm, and saves the test.
  const bool undecided = (fraction - halfSpacing + 1 < 3) | (fraction + halfSpacing + 1 < 3) |
                         ((tenths << 4) + 128 < 256);  // (tenths + 8) mod 2^60 < 16
  return {integer, tenths >> 60, bigK, shorter, upInside, undecided};
}

// The decided form: D = floor(u) + upInside with E = K, or D = 10 floor(u) + digit with
// E = K - 1. Selected with a mask: compilers turn a plain conditional here back into a branch.
QOR_ALWAYS_INLINE Decimal64 decimalOf(const OneMultiplication& r) {
  const std::uint64_t mask = 0 - static_cast<std::uint64_t>(r.shorter);
  const std::uint64_t significand =
      ((r.integer + r.upInside) & mask) | ((r.integer * 10 + r.digit) & ~mask);
  return {significand, r.bigK - 1 + static_cast<int>(r.shorter)};
}

QOR_ALWAYS_INLINE Decimal64 regularInterval(std::uint64_t c, int q) {
  const OneMultiplication r = oneMultiplication(c, static_cast<std::uint64_t>(q - MinExponent + 1));
  if (r.undecided) [[unlikely]] {
    return exactNormalInterval(c, q);
  }
  return decimalOf(r);
}

QOR_ALWAYS_INLINE Decimal64 toDecimal64Impl(std::uint64_t significandField,
                                            std::uint64_t exponentField) {
  // Subnormals (exponent field 0) share the exponent of field 1, without the hidden bit.
  const bool normal = exponentField != 0;
  const std::uint64_t c =
      significandField | (static_cast<std::uint64_t>(normal) << SignificandBits);
  const int q = static_cast<int>(exponentField + !normal) - ExponentBias - SignificandBits;

  // Integral values below 2^53: the integer itself is the only candidate in its rounding
  // interval (the interval is at most one unit wide and its end points are not integers).
  if (q <= 0 && q >= -SignificandBits) {
    const std::uint64_t fraction = c & ((std::uint64_t{1} << -q) - 1);
    if (fraction == 0) return {c >> -q, 0};
  }
  if (significandField == 0 && exponentField > 1) [[unlikely]] {
    return exactShorterInterval(q);
  }
  return regularInterval(c, q);
}

QOR_ALWAYS_INLINE int decimalLengthImpl(std::uint64_t d) {
  // Comparisons with the powers of ten only, split at 2^32 (values from 2^32 up have at least
  // 10 digits). The comparisons are summed rather than branched on: digit counts of arbitrary
  // values are not predictable.
  if ((d >> 32) != 0) {
    return 10 + (d >= 10000000000u) + (d >= 100000000000u) + (d >= 1000000000000u) +
           (d >= 10000000000000u) + (d >= 100000000000000u) + (d >= 1000000000000000u) +
           (d >= 10000000000000000u);
  }
  const auto v = static_cast<std::uint32_t>(d);
  return 1 + (v >= 10) + (v >= 100) + (v >= 1000) + (v >= 10000) + (v >= 100000) + (v >= 1000000) +
         (v >= 10000000) + (v >= 100000000) + (v >= 1000000000);
}

QOR_ALWAYS_INLINE int utoa8DigitsSkipTrailingZerosImpl(char* dst, std::uint32_t digits) {
  const std::uint64_t values = eightDigitValues(digits);
  storeEightDigits(dst, values);
  return trailingZeroDigits(values);
}

// numDigits is decimalLength(d). Used by printDecimalDigitsBackwards, which writes nothing in
// front of the first digit; the layout below writes seventeen digits at once instead.
QOR_ALWAYS_INLINE int printDecimalDigitsBackwardsImpl(char* buffer, int end, std::uint64_t d,
                                                      int numDigits) {
  if (numDigits >= 16) {
    const std::uint64_t q = d / 100000000;
    const auto low8 = static_cast<std::uint32_t>(d - q * 100000000);
    const auto top = static_cast<std::uint32_t>(q / 100000000);  // 0 for 16 digits
    const auto mid8 = static_cast<std::uint32_t>(q - std::uint64_t{top} * 100000000);
    // The 17th digit from the end goes first: with 16 digits it is a '0' on the first of the
    // sixteen, which the middle group then overwrites.
    buffer[end - numDigits] = static_cast<char>('0' + top);
    const std::uint64_t lowValues = eightDigitValues(low8);
    const std::uint64_t midValues = eightDigitValues(mid8);
    storeEightDigits(buffer + end - 16, midValues);
    storeEightDigits(buffer + end - 8, lowValues);
    const int lowZeros = trailingZeroDigits(lowValues);
    return lowZeros + (lowZeros == 8 ? trailingZeroDigits(midValues) : 0);
  }

  int pos = end;
  int trailingZeros = 0;
  bool atEnd = true;  // every digit written (or skipped) so far is a zero

  if (d >= 100000000) {
    const std::uint64_t q = d / 100000000;
    const auto r = static_cast<std::uint32_t>(d - q * 100000000);
    d = q;
    pos -= 8;
    if (r == 0) {
      trailingZeros = 8;  // not written: the buffer holds '0' there already
    } else {
      trailingZeros = utoa8DigitsSkipTrailingZerosImpl(buffer + pos, r);
      atEnd = false;
    }
  }

  auto v = static_cast<std::uint32_t>(d);  // < 10^9 since d < 10^17
  while (v >= 10000) {
    const std::uint32_t q = v / 10000;
    const std::uint32_t r = v - q * 10000;
    v = q;
    pos -= 4;
    if (r != 0) {
      const std::uint32_t r0 = r / 100;
      const std::uint32_t r1 = r - r0 * 100;
      utoa2Digits(buffer + pos, r0);
      utoa2Digits(buffer + pos + 2, r1);
      if (atEnd) trailingZeros += r1 != 0 ? trailingZeros2Digits(r1) : 2 + trailingZeros2Digits(r0);
      atEnd = false;
    } else if (atEnd) {
      trailingZeros += 4;
    }
  }

  if (v >= 100) {
    const std::uint32_t q = v / 100;
    const std::uint32_t r = v - q * 100;
    v = q;
    pos -= 2;
    utoa2Digits(buffer + pos, r);
    if (atEnd) {
      trailingZeros += trailingZeros2Digits(r);
      atEnd = r == 0;
    }
  }

  if (v >= 10) {
    pos -= 2;
    utoa2Digits(buffer + pos, v);
    if (atEnd) trailingZeros += trailingZeros2Digits(v);
  } else {
    buffer[pos - 1] = static_cast<char>('0' + v);
  }
  return trailingZeros;
}

// "e", the sign of the exponent and its one to three digits at buffer[end]; returns the new end.
// One table entry and one store, no branches.
QOR_ALWAYS_INLINE int writeExponent(char* buffer, int end, int exponent) {
  const std::uint64_t text =
      exponentTexts[static_cast<std::size_t>(exponent - MinScientificExponent)];
  std::memcpy(buffer + end, &text, 8);  // the bytes behind the exponent lie behind the text
  return end + static_cast<int>(text >> 56);
}

// A decimal form as text digits: the value is 0.d1 d2 ... d17 x 10^point with d1 != 0. Trailing
// zeros do not change the text, so every form is written as seventeen digits at once.
struct TextDigits {
  std::uint32_t first;  // d1, 1 to 9
  SixteenDigits rest;   // d2 to d17
  int point;            // P: the decimal point stands behind the first P digits
};

// The seventeen digits of 10^16 <= n < 10^17. The four groups behind the first digit come from
// four independent divisions of n (each one multiplication and a shift), not from a chain of
// them: the digits are ready a few cycles after n is, which a caller that copies the text at once
// (toString) waits for.
QOR_ALWAYS_INLINE TextDigits textDigitsOfSeventeen(std::uint64_t n, int point) {
  const std::uint64_t q16 = divideBelow2To57<10000000000000000>(n);
  const std::uint64_t q12 = divideBelow2To57<1000000000000>(n);
  const std::uint64_t q8 = divideBelow2To57<100000000>(n);
  const std::uint64_t q4 = divideBelow2To57<10000>(n);
  return {static_cast<std::uint32_t>(q16),
          sixteenDigitsOf((q12 - q16 * 10000) | ((q8 - q12 * 10000) << 32),
                          (q4 - q8 * 10000) | ((n - q4 * 10000) << 32)),
          point};
}

// Any decimal form: scaled to seventeen digits by its digit count, which comes from its bit
// length.
QOR_ALWAYS_INLINE TextDigits textDigitsOf(Decimal64 v) {
  const int length = digitCountFromBits(v.significand);
  return textDigitsOfSeventeen(v.significand * powersOfTen[17 - length], length + v.exponent);
}

// The text digits of a decided one-multiplication form: D scaled to seventeen digits without
// counting its digits. m = floor(u) + upInside has 15 or 16 digits, and t = 1 or 10 scales it to
// 16. With d = 0 when a multiple of 10^K is inside (D = m) and d = digit otherwise (D = 10
// floor(u) + digit, and upInside is false, so m = floor(u)), n = t (10 m + d) is D followed by
// zeros, and P = K + 15, plus 1 when m has 16 digits, either way. A digit of 10 cannot carry n to
// 10^17: it needs frac(u) >= 19/20, and since h >= 1/20, floor(u) + 1 is inside then (decided
// forms keep F at least 2 from 2^64 - H, and H > 2^64 / 20 - 1, so the digit is at most 9).
QOR_ALWAYS_INLINE TextDigits textDigitsOf(const OneMultiplication& r) {
  const std::uint64_t m = r.integer + r.upInside;
  const bool sixteen = m >= powersOfTen[15];
  const std::uint64_t t = 1 + 9 * std::uint64_t{!sixteen};
  const std::uint64_t n = t * (10 * m + (r.digit & (std::uint64_t{r.shorter} - 1)));
  return textDigitsOfSeventeen(n, r.bigK + 15 + sixteen);
}

// Fixed notation runs from P = -6 ("0.0000001") to P = 17 ("10000000000000000.0").
inline constexpr int MinFixedPoint = -6;
inline constexpr int MaxFixedPoint = 17;

// Where the pieces of a fixed-notation text go, per P, counted from the text's start: the first
// digit (the other sixteen follow it), the point, and a copy of the sixteen digits shifted down
// by whole bytes. For P <= 0 the text is "0.", -P zeros and the digits: the point is that of
// "0.000000", and the copy is the sixteen digits again, unshifted, over themselves. For P >= 1
// the digits start the text, the point goes over digit P + 1, and the copy holds the digits from
// there on, one place further right: shifted down by P - 1 bytes (by 127 bits for P = 17; digit
// bytes are below 128, so only zeros remain, which fill out integral forms such as "5.0").
// Looked up, so that no branch depends on P: the P of short decimals is not predictable.
struct FixedLayout {
  std::uint8_t first;
  std::uint8_t point;
  std::uint8_t copy;
  std::uint8_t copyShift;       // in bits
  std::uint8_t pointAndPrefix;  // the characters of the text besides its n digits, while P < n
};

constexpr std::array<FixedLayout, MaxFixedPoint - MinFixedPoint + 1> makeFixedLayouts() {
  std::array<FixedLayout, MaxFixedPoint - MinFixedPoint + 1> layouts{};
  for (int p = MinFixedPoint; p <= MaxFixedPoint; ++p) {
    const auto u8 = [](int x) { return static_cast<std::uint8_t>(x); };
    layouts[static_cast<std::size_t>(p - MinFixedPoint)] =
        p <= 0 ? FixedLayout{u8(2 - p), 1, u8(3 - p), 0, u8(2 - p)}
               : FixedLayout{0, u8(p), u8(p + 1), u8(p < 17 ? 8 * (p - 1) : 127), 1};
  }
  return layouts;
}

inline constexpr auto fixedLayouts = makeFixedLayouts();

// Scientific notation: d1, then "." and the other digits when there are any (digitsEnd is the
// index behind them), then "e", the sign of P - 1 and |P - 1| (1 to 324). Returns the index
// behind the text.
QOR_ALWAYS_INLINE int scientificText(char* buffer, int pos, const TextDigits& v, int digitsEnd) {
  buffer[pos] = static_cast<char>('0' + v.first);
  buffer[pos + 1] = '.';
  storeSixteenDigits(buffer + pos + 2, v.rest);
  return writeExponent(buffer, digitsEnd, v.point - 1);
}

// The text of a form from buffer[pos] (behind a sign already written); returns the index behind
// it. Fixed notation for MinFixedPoint <= P <= MaxFixedPoint, scientific otherwise. The digits
// are stored whole, so the bytes behind the text (up to buffer[pos + 33]) are scratch.
QOR_ALWAYS_INLINE int layoutText(char* buffer, int pos, const TextDigits& v, bool appendDotZero) {
  const char firstChar = static_cast<char>('0' + v.first);
  const int point = v.point;

  if (static_cast<unsigned>(point - MinFixedPoint) <= MaxFixedPoint - MinFixedPoint) {
    const FixedLayout& at = fixedLayouts[static_cast<std::size_t>(point - MinFixedPoint)];
    const int numDigits = significantDigitCount(v.rest);  // n, without the trailing zeros
    // Every piece is stored whatever P is, in this order: the digits overwrite "0.000000" where
    // P >= 1, the point and the copy overwrite digits.
    std::memcpy(buffer + pos, "0.000000", 8);
    buffer[pos + at.first] = firstChar;
    storeSixteenDigits(buffer + pos + at.first + 1, v.rest);
    buffer[pos + at.point] = '.';
    const SixteenDigitWords words = wordsOf(v.rest);
    const Uint128 copy = ((static_cast<Uint128>(words.last) << 64) | words.middle) >> at.copyShift;
    storeEightDigits(buffer + pos + at.copy, low64(copy));
    storeEightDigits(buffer + pos + at.copy + 8, high64(copy));
    // The text ends behind its last significant digit, or, for an integral form (P >= n, so
    // P >= 1), at the point or behind ".0". Selected by a mask, as the digit count is not
    // predictable.
    const int digitsEnd = pos + numDigits + at.pointAndPrefix;
    const int integralEnd = pos + point + (appendDotZero ? 2 : 0);
    const int integralMask = -static_cast<int>(point >= numDigits);
    return digitsEnd ^ ((digitsEnd ^ integralEnd) & integralMask);
  }

  return scientificText(buffer, pos, v, pos + scientificDigitsLength(v.rest));
}

}  // namespace

Decimal64 toDecimal64(std::uint64_t significandField, std::uint64_t exponentField) {
  return toDecimal64Impl(significandField, exponentField);
}

int decimalLength(std::uint64_t d) { return decimalLengthImpl(d); }

int utoa8DigitsSkipTrailingZeros(char* dst, std::uint32_t digits) {
  return utoa8DigitsSkipTrailingZerosImpl(dst, digits);
}

int printDecimalDigitsBackwards(char* buffer, int end, std::uint64_t d) {
  return printDecimalDigitsBackwardsImpl(buffer, end, d, decimalLengthImpl(d));
}

int formatDigits(char (&buffer)[FloatBufferSize], int pos, std::uint64_t d, std::int32_t e,
                 bool appendDotZero) {
  return layoutText(buffer, pos, textDigitsOf(Decimal64{d, e}), appendDotZero);
}

namespace {

// "nan" (never signed), "inf" or "-inf".
int nonFiniteText(char* buffer, bool negative, bool isNan) {
  if (isNan) {
    std::memcpy(buffer, "nan", 3);
    return 3;
  }
  int pos = 0;
  if (negative) buffer[pos++] = '-';
  std::memcpy(buffer + pos, "inf", 3);
  return pos + 3;
}

// The values the one multiplication does not take (non-finite values, zeros, subnormals, powers
// of two and the undecided ones), through the whole digit generation. Out of line and given only x,
// so that the common path keeps nothing else alive for it.
[[gnu::noinline]] int otherValuesText(char* buffer, std::uint64_t bits, bool appendDotZero) {
  const bool negative = (bits >> 63) != 0;
  const std::uint64_t exponentField = (bits >> SignificandBits) & 0x7ff;
  const std::uint64_t significandField = bits & (HiddenBit - 1);
  if (exponentField == 0x7ff) return nonFiniteText(buffer, negative, significandField != 0);

  const int pos = negative ? 1 : 0;
  buffer[0] = '-';
  if (exponentField == 0 && significandField == 0) {
    buffer[pos] = '0';
    if (!appendDotZero) return pos + 1;
    buffer[pos + 1] = '.';
    buffer[pos + 2] = '0';
    return pos + 3;
  }
  const Decimal64 v = toDecimal64Impl(significandField, exponentField);
  return layoutText(buffer, pos, textDigitsOf(v), appendDotZero);
}

}  // namespace

namespace {

// The common path of toChars and toCharsEarlyLength, which differ only in where the length of
// most scientific texts comes from.
template <bool EarlyLength>
QOR_ALWAYS_INLINE int toCharsImpl(char (&buffer)[FloatBufferSize], double x, bool appendDotZero) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const std::uint64_t exponentField = (bits >> SignificandBits) & 0x7ff;
  const std::uint64_t significandField = bits & (HiddenBit - 1);

  // A finite normal value off a power of two: the one multiplication, integers included (for
  // them it gives the integer times a power of ten, exactly: the fraction is 0).
  if ((exponentField - 1 < 0x7fe) & (significandField != 0)) [[likely]] {
    const OneMultiplication r = oneMultiplication(significandField | HiddenBit, exponentField);
    if (!r.undecided) [[likely]] {
      buffer[0] = '-';  // kept only when negative: the sign of random data is not predictable
      const int pos = static_cast<int>(bits >> 63);
      const TextDigits digits = textDigitsOf(r);
      if constexpr (EarlyLength) {
        // When the form's last digit is nonzero, all of its digits are significant: 15 or 16
        // (m's digit count) when a multiple of 10^K is inside, one more otherwise. A scientific
        // text's length then follows from r alone, many cycles before the digits are laid out.
        // Computed beside the digits and branched on, so that the length does not wait for them.
        const std::uint64_t m = r.integer + r.upInside;
        const bool lastNonzero = (r.shorter & (m % 10 != 0)) | (!r.shorter & (r.digit != 0));
        const bool scientific =
            static_cast<unsigned>(digits.point - MinFixedPoint) > MaxFixedPoint - MinFixedPoint;
        if (scientific & lastNonzero) [[likely]] {
          const int digitCount = 15 + !r.shorter + (m >= powersOfTen[15]);
          return scientificText(buffer, pos, digits, pos + 1 + digitCount);
        }
      }
      return layoutText(buffer, pos, digits, appendDotZero);
    }
  }
  return otherValuesText(buffer, bits, appendDotZero);
}

}  // namespace

int toChars(char (&buffer)[FloatBufferSize], double x, bool appendDotZero) {
  return toCharsImpl<false>(buffer, x, appendDotZero);
}

int toCharsEarlyLength(char (&buffer)[FloatBufferSize], double x, bool appendDotZero) {
  return toCharsImpl<true>(buffer, x, appendDotZero);
}

}  // namespace qor::text
