// Dragonbox for binary64, written from J. Jeon, "Dragonbox: A New Floating-Point Binary-to-Decimal
// Conversion Algorithm" (2024): Algorithms 5.2 and 5.4 (normal interval), 5.6 (shorter interval)
// and the log approximations of Section 6; then the fixed or scientific layout into a 65-char
// buffer. Section and equation numbers below refer to that paper. Notation: w = f_c * 2^e, p = 52,
// q = 64, Q = 128, kappa = 2.
#include "qor/text/dragonbox.hpp"

#include <bit>
#include <cstring>

#include "qor/text/digitsutils.hpp"
#include "qor/text/dragonbox_cache.hpp"
#include "qor/text/dragonbox_internal.hpp"

// The public entry points below wrap these bodies; toChars inlines them all into one function.
#define QOR_ALWAYS_INLINE [[gnu::always_inline]] inline

namespace qor::text {

namespace {

using namespace dragonbox_detail;  // the cached powers, constants and log approximations

// Both GCC and Clang provide a 128-bit unsigned integer on 64-bit targets; __extension__ keeps
// -Wpedantic quiet about it.
__extension__ typedef unsigned __int128 Uint128;

inline std::uint64_t high64(Uint128 x) { return static_cast<std::uint64_t>(x >> 64); }
inline std::uint64_t low64(Uint128 x) { return static_cast<std::uint64_t>(x); }

// The upper 128 of the 192 bits of x * phi (Section 5.1.5): two 64-bit full multiplications
// and one addition with carry.
inline Uint128 umul192Upper128(std::uint64_t x, const CachedPower& phi) {
  Uint128 r = static_cast<Uint128>(x) * phi.high;
  r += high64(static_cast<Uint128>(x) * phi.low);
  return r;
}

struct ParityResult {
  bool parity;     // the parity of floor(n * phi / 2^(Q - beta))
  bool isInteger;  // whether n * phi / 2^(Q - beta) is an integer (condition (6))
};

// Section 5.1.6, Figure 6: from one 64-bit full multiplication (n by the low half of phi) and
// one half multiplication (n by the high half), added without carry into the "pink" word.
inline ParityResult computeParity(std::uint64_t n, const CachedPower& phi, int beta) {
  const Uint128 lowProduct = static_cast<Uint128>(n) * phi.low;
  const std::uint64_t pink = n * phi.high + high64(lowProduct);
  const std::uint64_t yellow = low64(lowProduct);
  return {((pink >> (64 - beta)) & 1) != 0, ((pink << beta) | (yellow >> (64 - beta))) == 0};
}

// Section 5.1.7: s = floor(z / 10^(kappa+1)) = floor(z * m / 2^71) for z < 10^3 * 2^54,
// m = 2361183241434822607 = ceil(2^71 / 1000).
inline std::uint64_t divideBy1000(std::uint64_t z) {
  return high64(static_cast<Uint128>(z) * 2361183241434822607u) >> (71 - 64);
}

// Algorithm 5.6: the shorter interval case (significand field 0, exponent field above 1), where
// the lower neighbour is half as far away: w_L = (f_c - 1/4) 2^e, w_R = (f_c + 1/2) 2^e, and
// both end points belong to I since f_c = 2^p is even.
Decimal64 shorterIntervalCase(int e) {
  const int minusK0 = floorLog10Pow2MinusLog10FourThirds(e);  // k0 = -minusK0
  const int beta = e + floorLog2Pow10(-minusK0);              // 0 <= beta <= 3 (Section 5.2.2)
  const std::uint64_t phiHigh = cachedPowers[-minusK0 - CachedPowerMinK].high;

  // Section 5.2.1: x(i) = floor((floor(phi / 2^(Q-q)) - floor(phi / 2^(Q-q+p+2))) / 2^(q-p-beta-1))
  // and z(i) likewise with + and p + 1. q - p - 1 = 11. (No overflow: every high word of the table
  // plus itself shifted right by 53 stays below 2^64; tests/text/cached_powers_test.cpp checks it.)
  std::uint64_t xi = (phiHigh - (phiHigh >> (SignificandBits + 2))) >> (11 - beta);
  const std::uint64_t zi = (phiHigh + (phiHigh >> (SignificandBits + 1))) >> (11 - beta);

  // Section 5.2.3: x is an integer exactly when 2 <= e <= 3; it is then in I (f_c even), so the
  // least integer of 10^k0 I is x(i), otherwise x(i) + 1. z is always in I, so max is z(i).
  if (e < 2 || e > 3) ++xi;

  // Proposition 5.5: floor(z~ / 10) * 10^(-k0+1) is the unique element of I with the fewest
  // digits when x~ <= floor(z~ / 10) * 10.
  const std::uint64_t s = zi / 10;
  if (s * 10 >= xi) return {s, minusK0 + 1};

  // Section 5.2.2: y(ru) = floor((floor(phi / 2^(Q-p-beta-2)) + 1) / 2), Q - p - 2 - 64 = 10.
  std::uint64_t yru = ((phiHigh >> (10 - beta)) + 1) / 2;

  // Section 5.2.4: a tie between y(ru) and y(ru) - 1 happens exactly for
  // -p-2-floor((p+4) log5(2) - log5(3)) <= e <= -p-2-floor((p+2) log5(2)), which for p = 52 is
  // e = -77 only (floor(log5(2^56 / 3)) = 23 = floor(log5(2^54))). Ties go to the even one.
  constexpr int TieExponent = -77;
  if (e == TieExponent && (yru & 1) != 0) {
    --yru;
  } else if (yru < xi) {
    // Section 5.2.5: y(ru) outside 10^k0 I means y(ru) + 1 is the nearest element inside.
    ++yru;
  }
  return {yru, minusK0};
}

QOR_ALWAYS_INLINE Decimal64 toDecimal64Impl(std::uint64_t significandField,
                                            std::uint64_t exponentField) {
  std::uint64_t fc;
  int e;
  if (exponentField != 0) {
    fc = significandField | HiddenBit;
    e = static_cast<int>(exponentField) - ExponentBias - SignificandBits;

    // Integral values below 2^53: the integer itself is the only candidate in its rounding
    // interval (the interval is at most one unit wide and its end points are not integers).
    if (e <= 0 && e >= -SignificandBits) {
      const std::uint64_t fraction = fc & ((std::uint64_t{1} << -e) - 1);
      if (fraction == 0) return {fc >> -e, 0};
    }
    if (significandField == 0 && exponentField > 1) return shorterIntervalCase(e);
  } else {
    fc = significandField;
    e = MinExponent;
  }

  // Algorithm 5.2 (normal interval case): w_L = (f_c - 1/2) 2^e, w_R = (f_c + 1/2) 2^e, both
  // included in I exactly when f_c is even (round-to-nearest-even).
  const bool includeEndPoints = (fc & 1) == 0;
  const int minusK = floorLog10Pow2(e) - Kappa;  // k = kappa - floor(e log10(2))
  const CachedPower& phi = cachedPowers[-minusK - CachedPowerMinK];
  const int beta = e + floorLog2Pow10(-minusK);  // 6 <= beta <= 9 (equation (11))

  // Section 5.1.5: z(i) = floor(2^beta (2 f_c + 1) phi / 2^Q); z is an integer exactly when the
  // lower Q - q bits of the upper Q bits of the product are zero.
  const Uint128 zProduct = umul192Upper128(((fc * 2) | 1) << beta, phi);
  const std::uint64_t zi = high64(zProduct);
  const bool zIsInteger = low64(zProduct) == 0;

  // Section 5.1.4: delta(i) = floor(phi / 2^(Q - beta - 1)), 100 <= delta(i) < 1000.
  const std::uint32_t deltaI = static_cast<std::uint32_t>(phi.high >> (63 - beta));

  std::uint64_t s = divideBy1000(zi);
  std::uint32_t r = static_cast<std::uint32_t>(zi - 1000 * s);

  // Proposition 5.1 and Algorithm 5.2, steps 5 to 7: is there an element of I with the fewest
  // possible digits, s * 10^(-k + kappa + 1)? Mostly decided by r < delta(i), which is about as
  // often true as false for arbitrary values; the two answers are both formed and one is picked
  // without a branch. Only the rare cases (r = delta(i), or r = 0 with w_R excluded, or rho = 0
  // below) take branches of their own.
  bool fewestDigits = r < deltaI;
  if (r == deltaI) [[unlikely]] {
    const ParityResult x = computeParity(fc * 2 - 1, phi, beta);
    fewestDigits = x.parity || (x.isInteger && includeEndPoints);
  } else if (fewestDigits & (r == 0) & zIsInteger & !includeEndPoints) [[unlikely]] {
    // r = z(f) = 0 and w_R excluded: the candidate is w_R itself. Step down (s~, r~).
    fewestDigits = false;
    --s;
    r = 1000;
  }

  // Algorithm 5.4: the nearest element of 10^kappa Z in 10^k I, y(ru) = 10 s~ + t, where
  // D = r~ + 10^kappa / 2 - floor(delta(i) / 2) = 10^kappa t + rho. (When fewestDigits holds,
  // these are computed all the same and left unused; the unsigned arithmetic merely wraps.)
  const std::uint32_t dd = r + 50 - deltaI / 2;
  // Section 5.1.8: t = floor(D * 656 / 2^16) and rho = 0 exactly when (D * 656 mod 2^16) < 656,
  // for 0 <= D <= 1000; 656 = ceil(2^16 / 100).
  const std::uint32_t scaled = dd * 656;
  std::uint64_t result = s * 10 + (scaled >> 16);
  const bool rhoIsZero = (scaled & 0xffff) < 656;
  if (!fewestDigits & rhoIsZero) [[unlikely]] {
    // rho = 0: compare z(f) with epsilon(f) through the parity of y(i) against that of
    // D - 10^kappa / 2; equal parities and an integral y mean a tie, broken to the even one.
    const ParityResult y = computeParity(fc * 2, phi, beta);
    if (y.parity != (((dd - 50) & 1) != 0)) {
      --result;
    } else if (y.isInteger && (result & 1) != 0) {
      --result;
    }
  }
  // Select with a mask: compilers turn a plain conditional here back into a branch.
  const std::uint64_t mask = 0 - static_cast<std::uint64_t>(fewestDigits);
  const std::uint64_t significand = (s & mask) | (result & ~mask);
  return {significand, minusK + Kappa + static_cast<int>(fewestDigits)};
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

// Writes the eight digits of digits (< 10^8, leading zeros included) to dst[0..7].
QOR_ALWAYS_INLINE void utoa8Digits(char* dst, std::uint32_t digits) {
  const std::uint32_t high4 = digits / 10000;
  const std::uint32_t low4 = digits - high4 * 10000;
  const std::uint32_t h0 = high4 / 100;
  const std::uint32_t l0 = low4 / 100;
  utoa2Digits(dst + 0, h0);
  utoa2Digits(dst + 2, high4 - h0 * 100);
  utoa2Digits(dst + 4, l0);
  utoa2Digits(dst + 6, low4 - l0 * 100);
}

QOR_ALWAYS_INLINE int utoa8DigitsSkipTrailingZerosImpl(char* dst, std::uint32_t digits) {
  const std::uint32_t high4 = digits / 10000;
  const std::uint32_t low4 = digits - high4 * 10000;
  const std::uint32_t h0 = high4 / 100;
  const std::uint32_t h1 = high4 - h0 * 100;
  const std::uint32_t l0 = low4 / 100;
  const std::uint32_t l1 = low4 - l0 * 100;
  utoa2Digits(dst + 0, h0);
  utoa2Digits(dst + 2, h1);
  utoa2Digits(dst + 4, l0);
  utoa2Digits(dst + 6, l1);
  if (l1 != 0) return trailingZeros2Digits(l1);
  if (l0 != 0) return 2 + trailingZeros2Digits(l0);
  if (h1 != 0) return 4 + trailingZeros2Digits(h1);
  return 6 + trailingZeros2Digits(h0);  // h0 != 0 since digits != 0
}

// numDigits is decimalLength(d). Most values of arbitrary bits have 16 or 17 digits, one as
// likely as the other; those take one path that does not branch on which of the two it is.
QOR_ALWAYS_INLINE int printDecimalDigitsBackwardsImpl(char* buffer, int end, std::uint64_t d,
                                                      int numDigits) {
  if (numDigits >= 16) {
    const std::uint64_t q = d / 100000000;
    const auto low8 = static_cast<std::uint32_t>(d - q * 100000000);
    const auto top = static_cast<std::uint32_t>(q / 100000000);  // 0 for 16 digits
    const auto mid8 = static_cast<std::uint32_t>(q - std::uint64_t{top} * 100000000);
    // The 17th digit from the end goes first and without a branch: with 16 digits it is a '0'
    // that lands on the first of the sixteen, which the middle group then overwrites (that group
    // is at least 10^7 then, so it is never skipped).
    buffer[end - numDigits] = static_cast<char>('0' + top);
    int trailingZeros;
    if (low8 != 0) {
      trailingZeros = utoa8DigitsSkipTrailingZerosImpl(buffer + end - 8, low8);
      utoa8Digits(buffer + end - 16, mid8);
    } else if (mid8 != 0) {  // the low group is all zeros: counted, not written
      trailingZeros = 8 + utoa8DigitsSkipTrailingZerosImpl(buffer + end - 16, mid8);
    } else {
      trailingZeros = 16;  // d = top * 10^16: top is its only non-zero digit
    }
    return trailingZeros;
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

QOR_ALWAYS_INLINE int formatDigitsImpl(char* buffer, int pos, std::uint64_t d, std::int32_t e,
                                       bool appendDotZero) {
  // Fixed notation from P = -6 ("0.0000001") to P = 17 ("10000000000000000.0").
  constexpr int MinFixedPoint = -6;
  constexpr int MaxFixedPoint = 17;

  // The 32 characters behind the sign become '0': the zeros behind "0.", those that fill out
  // integral fixed forms and the skipped zero groups need no writes of their own.
  std::memset(buffer + pos, '0', 32);

  int numDigits = decimalLengthImpl(d);
  const int point = numDigits + e;  // P
  const bool fixed = MinFixedPoint <= point && point <= MaxFixedPoint;

  // The position behind the last digit, fixed in advance.
  int digitsStart;
  if (!fixed) {
    digitsStart = pos + 1;  // room for the first digit to move left past the point
  } else if (point <= 0) {
    digitsStart = pos + 2 - point;  // behind "0." and -P zeros
  } else {
    digitsStart = pos;
  }
  const int trailingZeros =
      printDecimalDigitsBackwardsImpl(buffer, digitsStart + numDigits, d, numDigits);
  numDigits -= trailingZeros;
  const int digitsEnd = digitsStart + numDigits;

  if (fixed) {
    if (point <= 0) {
      buffer[pos + 1] = '.';  // buffer[pos] is '0' already
      return digitsEnd;
    }
    if (point < numDigits) {
      // At most 16 digits stand behind the point: move a fixed block of 16 one place right.
      std::memmove(buffer + pos + point + 1, buffer + pos + point, 16);
      buffer[pos + point] = '.';
      return digitsEnd + 1;
    }
    int end = pos + point;  // the zeros up to the point are there already
    if (appendDotZero) {
      buffer[end] = '.';
      buffer[end + 1] = '0';
      end += 2;
    }
    return end;
  }

  // Scientific notation: d1, then "." and the other digits when there are any.
  buffer[pos] = buffer[pos + 1];
  int end = pos + 1;
  if (numDigits > 1) {
    buffer[pos + 1] = '.';
    end = digitsEnd;
  }
  // "e", the sign of P - 1, and |P - 1| (1 to 324) in one, two or three digits: the three
  // digits are formed in a word and its leading zeros shifted out, without branches.
  const int exponent = point - 1;
  buffer[end] = 'e';
  buffer[end + 1] = exponent < 0 ? '-' : '+';
  end += 2;
  const auto k = static_cast<std::uint32_t>(exponent < 0 ? -exponent : exponent);
  const std::uint32_t hundreds = k / 100;
  const std::uint32_t rest = k - hundreds * 100;
  const int width = 1 + (k >= 10) + (k >= 100);
  const char threeDigits[4] = {static_cast<char>('0' + hundreds), digits100[2 * rest],
                               digits100[2 * rest + 1], '\0'};
  std::uint32_t word;
  std::memcpy(&word, threeDigits, 4);
  const int shift = 8 * (3 - width);  // drop the leading zero digits: the first bytes in memory
  word = std::endian::native == std::endian::little ? word >> shift : word << shift;
  std::memcpy(buffer + end, &word, 4);  // the fourth byte lies behind the text
  end += width;
  return end;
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
  return formatDigitsImpl(buffer, pos, d, e, appendDotZero);
}

int toChars(char (&buffer)[FloatBufferSize], double x, bool appendDotZero) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const bool negative = (bits >> 63) != 0;
  const std::uint64_t exponentField = (bits >> SignificandBits) & 0x7ff;
  const std::uint64_t significandField = bits & (HiddenBit - 1);

  if (exponentField == 0x7ff) {
    if (significandField != 0) {
      std::memcpy(buffer, "nan", 3);
      return 3;
    }
    int pos = 0;
    if (negative) buffer[pos++] = '-';
    std::memcpy(buffer + pos, "inf", 3);
    return pos + 3;
  }

  buffer[0] = '-';  // kept only when negative: the sign of random data is not predictable
  const int pos = negative ? 1 : 0;
  if (exponentField == 0 && significandField == 0) {
    buffer[pos] = '0';
    if (!appendDotZero) return pos + 1;
    buffer[pos + 1] = '.';
    buffer[pos + 2] = '0';
    return pos + 3;
  }
  const Decimal64 v = toDecimal64Impl(significandField, exponentField);
  return formatDigitsImpl(buffer, pos, v.significand, v.exponent, appendDotZero);
}

}  // namespace qor::text
