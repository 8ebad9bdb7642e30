// Decimal digits by lane arithmetic for the float layout: the digit count of a significand from
// its bit length, divisions by powers of ten as one multiplication each, eight digits at once in
// one 64-bit word or sixteen in one SSE2 register (stored with one write each, the significant
// ones found with one bit scan), and the exponent of a scientific text from a table, one 8-byte
// store each. The tests prove every lane bound and table entry; the division constants prove
// themselves at compile time.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "qor/text/detail/dragonbox_internal.hpp"  // Uint128, high64

namespace qor::text::dragonbox_detail {

// 10^0 ... 10^17.
inline constexpr std::uint64_t powersOfTen[18] = {1,
                                                  10,
                                                  100,
                                                  1000,
                                                  10000,
                                                  100000,
                                                  1000000,
                                                  10000000,
                                                  100000000,
                                                  1000000000,
                                                  10000000000,
                                                  100000000000,
                                                  1000000000000,
                                                  10000000000000,
                                                  100000000000000,
                                                  1000000000000000,
                                                  10000000000000000,
                                                  100000000000000000};

// The digit count of 0 < d < 10^17 from its bit length b: t = floor(b * 1233 / 2^12) satisfies
// 10^(t-1) <= 2^(b-1) and 2^b <= 10^(t+1) for b <= 57 (checked for every b by the tests), so the
// count is t or t + 1, and one comparison tells which.
inline int digitCountFromBits(std::uint64_t d) {
  // d | 1 has the bit length of d (d > 0) and tells the compiler the count needs no zero check.
  const int t = ((64 - std::countl_zero(d | 1)) * 1233) >> 12;
  return t + (d >= powersOfTen[t]);
}

// The digit values of two 4-digit numbers held in the 32-bit lanes of halves (the one that comes
// first in the text in the low lane) as eight bytes 0..9, the first digit in the lowest byte
// (the first in memory on a little-endian machine): each lane is split base 100 into 16-bit
// lanes, each of those base 10 into bytes. Every lane product stays inside its lane (see the
// bounds), so no carry crosses. The remainders are folded in as (x << w) - q * (b * 2^w - 1),
// which equals q + (x - b q) * 2^w: one product where a product, a shift and an OR would do.
inline std::uint64_t digitValuesOfHalves(std::uint64_t halves) {
  // x < 10^4: floor(x / 100) = floor(x * 10486 / 2^20), and x * 10486 < 2^27.
  const std::uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007f0000007f;
  const std::uint64_t quarters = (halves << 16) - hundreds * ((100 << 16) - 1);
  // x < 100: floor(x / 10) = floor(x * 103 / 2^10), and x * 103 < 2^14.
  const std::uint64_t tens = ((quarters * 103) >> 10) & 0x000f000f000f000f;
  return (quarters << 8) - tens * ((10 << 8) - 1);
}

// The eight decimal digits of n < 10^8 as byte values 0..9 in one word, the first digit in the
// lowest byte: the two halves of n base 10^4 in 32-bit lanes, then digitValuesOfHalves.
inline std::uint64_t eightDigitValues(std::uint32_t n) {
  const std::uint32_t high4 = n / 10000;
  return digitValuesOfHalves(high4 | (static_cast<std::uint64_t>(n - high4 * 10000) << 32));
}

// floor(x / Divisor) for x < 2^57 (every digit string here is below 10^17 < 2^57) by one
// multiplication and a shift, m = ceil(2^(64+s) / Divisor) with the largest s that keeps m below
// 2^64. Compilers pick magic numbers valid for every 64-bit x, which for some divisors need
// an extra shift first. Exactness: x m / 2^(64+s) = x / Divisor + x e / (Divisor 2^(64+s)) with
// e = m Divisor - 2^(64+s) < Divisor, so the floor is right when x e < 2^(64+s) (asserted).
template <std::uint64_t Divisor>
inline std::uint64_t divideBelow2To57(std::uint64_t x) {
  constexpr auto magic = [] {
    int s = 63;
    while (((static_cast<Uint128>(1) << (64 + s)) + Divisor - 1) / Divisor >> 64 != 0) --s;
    const Uint128 m = ((static_cast<Uint128>(1) << (64 + s)) + Divisor - 1) / Divisor;
    const Uint128 e = m * Divisor - (static_cast<Uint128>(1) << (64 + s));
    return std::pair<std::uint64_t, int>{
        static_cast<std::uint64_t>(m),
        ((static_cast<Uint128>(1) << 57) - 1) * e < (static_cast<Uint128>(1) << (64 + s)) ? s : -1};
  }();
  static_assert(magic.second >= 0, "the magic number must be exact for every x below 2^57");
  return high64(static_cast<Uint128>(x) * magic.first) >> magic.second;
}

inline constexpr std::uint64_t AsciiZeros = 0x3030303030303030;  // '0' in every byte

// Stores the digit values of eightDigitValues as text at dst[0..7].
inline void storeEightDigits(char* dst, std::uint64_t values) {
  const std::uint64_t text = values | AsciiZeros;
  static_assert(std::endian::native == std::endian::little, "digit words are little-endian");
  std::memcpy(dst, &text, 8);
}

// The number of zero digits at the end of the eight of a digit-value word: its zero top bytes.
inline int trailingZeroDigits(std::uint64_t values) {
  // countl_zero(values | 1) is that of values except for 0 (63 instead of 64): adding the
  // comparison keeps the count free of a branch on zero words, which short digit runs make
  // common and unpredictable. 8 for a word of zeros.
  return (std::countl_zero(values | 1) + static_cast<int>(values == 0)) >> 3;
}

// The digit values of a form's digits 2 to 17 (the first digit is kept as a number): sixteen
// bytes 0..9 in text order. Made from four 4-digit groups, given in the 32-bit lanes of two
// words (the group that comes first in the text in the low lane of the first word).
//
// The portable form: two words, digits 2 to 9 in middle. The layout shifts these by whole bytes
// for fixed notation. The functions on it below serve targets without SSE2 (the tests run them
// everywhere).
struct SixteenDigitWords {
  std::uint64_t middle;
  std::uint64_t last;
};

inline SixteenDigitWords sixteenDigitWordsOf(std::uint64_t first, std::uint64_t second) {
  return {digitValuesOfHalves(first), digitValuesOfHalves(second)};
}

inline SixteenDigitWords wordsOf(const SixteenDigitWords& digits) { return digits; }

// The count of a form's digits without its trailing zeros, 1 to 17, given digits 2 to 17 (the
// first digit is never 0). No branches: where the digits of arbitrary values end is not
// predictable.
inline int significantDigitCount(const SixteenDigitWords& digits) {
  // The last nonzero digit lies in the last word when that is not zero, else in the middle one,
  // else it is the first digit; its place in its word is the index of the word's highest nonzero
  // byte. Selected by masks: compilers turn conditionals here into branches.
  const bool inLast = digits.last != 0;
  const std::uint64_t word =
      digits.middle ^ ((digits.middle ^ digits.last) & (0 - std::uint64_t{inLast}));
  const int wordStart = 1 + (inLast | (digits.middle != 0)) + 8 * inLast;  // 10, 2, or 1 (none)
  // word | 1 has the highest byte of word, and byte 0 when word is 0 (then wordStart is 1).
  return wordStart + ((63 - std::countl_zero(word | 1)) >> 3);
}

// The characters of the digits of a scientific text: the first digit alone, or the first digit,
// the point and the significant digits behind it.
inline int scientificDigitsLength(const SixteenDigitWords& digits) {
  const int count = significantDigitCount(digits);
  return count + (count > 1 ? 1 : 0);
}

// Stores the sixteen digits as text at dst[0..15].
inline void storeSixteenDigits(char* dst, const SixteenDigitWords& digits) {
  storeEightDigits(dst, digits.middle);
  storeEightDigits(dst + 8, digits.last);
}

// floor(x / 100) for x < 10^4 as (x * 5243) >> 19, and floor(x / 10) for x < 100 as
// (x * 6554) >> 16: the upper halves of 16-bit products, shifted (the tests check every x). The
// vector form splits its lanes with these.
inline constexpr std::uint16_t DivideBy100Magic = 5243;
inline constexpr int DivideBy100Shift = 3;  // after the 16 bits the high-half product drops
inline constexpr std::uint16_t DivideBy10Magic = 6554;

#if defined(__SSE2__)
// Every x86-64 target: the sixteen digits in one vector register.
struct SixteenDigits {
  __m128i values;
};

// v, hidden from the optimizer: GCC turns a product with a constant into shifts and additions,
// which take more vector ALU slots than the one multiplication they replace.
inline __m128i opaque(__m128i v) {
  asm("" : "+x"(v));
  return v;
}

inline SixteenDigits sixteenDigitsOf(std::uint64_t first, std::uint64_t second) {
  // The 32-bit lanes split base 100 into 16-bit lanes and those base 10 into bytes, all lanes at
  // once; the quotient goes to the lower (earlier) half each time. The multipliers are 0 in the
  // upper 16 bits of each 32-bit lane, which are 0 in the groups too.
  const __m128i quads =
      _mm_set_epi64x(static_cast<long long>(second), static_cast<long long>(first));
  const __m128i q2 =
      _mm_srli_epi16(_mm_mulhi_epu16(quads, _mm_set1_epi32(DivideBy100Magic)), DivideBy100Shift);
  const __m128i r2 = _mm_sub_epi16(quads, _mm_mullo_epi16(q2, _mm_set1_epi32(100)));
  const __m128i pairs = _mm_or_si128(q2, _mm_slli_epi32(r2, 16));
  // The remainders join as in digitValuesOfHalves: tens + (pairs - 10 tens) 2^8 is
  // pairs 2^8 - tens (10 2^8 - 1), one product where a product, a shift and an OR would do.
  const __m128i tens = _mm_mulhi_epu16(pairs, _mm_set1_epi16(DivideBy10Magic));
  return {
      _mm_sub_epi16(_mm_slli_epi16(pairs, 8), _mm_mullo_epi16(tens, opaque(_mm_set1_epi16(2559))))};
}

inline SixteenDigitWords wordsOf(const SixteenDigits& digits) {
  return {static_cast<std::uint64_t>(_mm_cvtsi128_si64(digits.values)),
          static_cast<std::uint64_t>(
              _mm_cvtsi128_si64(_mm_unpackhi_epi64(digits.values, digits.values)))};
}

// Bit i is set for each nonzero digit i + 2.
inline std::uint32_t nonzeroDigitBits(const SixteenDigits& digits) {
  return static_cast<std::uint32_t>(
             _mm_movemask_epi8(_mm_cmpeq_epi8(digits.values, _mm_setzero_si128()))) ^
         0xffff;
}

inline int significantDigitCount(const SixteenDigits& digits) {
  // The first digit stands for itself as bit 0, digit i + 2 as bit i + 1.
  return std::bit_width((nonzeroDigitBits(digits) << 1) | 1);
}

inline int scientificDigitsLength(const SixteenDigits& digits) {
  // As above, with each digit's bit one place higher for the point: bit i + 2 for digit i + 2.
  return std::bit_width((nonzeroDigitBits(digits) << 2) | 1);
}

inline void storeSixteenDigits(char* dst, const SixteenDigits& digits) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                   _mm_or_si128(digits.values, _mm_set1_epi8('0')));
}
#else
using SixteenDigits = SixteenDigitWords;

inline SixteenDigits sixteenDigitsOf(std::uint64_t first, std::uint64_t second) {
  return sixteenDigitWordsOf(first, second);
}
#endif

// The exponents of scientific texts: from 5e-324 to 1.7976931348623157e+308.
inline constexpr int MinScientificExponent = -324;
inline constexpr int MaxScientificExponent = 308;

constexpr std::array<std::uint64_t, MaxScientificExponent - MinScientificExponent + 1>
makeExponentTexts() {
  std::array<std::uint64_t, MaxScientificExponent - MinScientificExponent + 1> t{};
  for (int k = MinScientificExponent; k <= MaxScientificExponent; ++k) {
    char text[8] = {'e', k < 0 ? '-' : '+'};
    const int magnitude = k < 0 ? -k : k;
    const int width = 1 + (magnitude >= 10) + (magnitude >= 100);
    for (int i = width, rest = magnitude; i-- > 0; rest /= 10)
      text[2 + i] = static_cast<char>('0' + rest % 10);
    std::uint64_t entry = static_cast<std::uint64_t>(2 + width) << 56;
    for (int i = 0; i < 2 + width; ++i) entry |= static_cast<std::uint64_t>(text[i]) << (8 * i);
    t[static_cast<std::size_t>(k - MinScientificExponent)] = entry;
  }
  return t;
}

// Entry k - MinScientificExponent: "e", the sign and the digits of k ("e+21", "e-324") in the
// low bytes, first character first in memory, and their count (3 to 5) in the top byte. Stored
// whole: the bytes behind the text land behind the text.
inline constexpr auto exponentTexts = makeExponentTexts();

}  // namespace qor::text::dragonbox_detail
