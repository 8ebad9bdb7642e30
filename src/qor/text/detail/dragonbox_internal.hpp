// Internals of the digit generation shared by its two paths and their tests: the binary64
// constants, 128-bit products, and the multiply-and-shift log approximations of Section 6 of the
// Dragonbox paper. The tests prove each formula exact over the range of arguments the conversion
// uses.
#pragma once

#include <array>
#include <cstdint>

#include "qor/text/detail/dragonbox_cache.hpp"

namespace qor::text::dragonbox_detail {

inline constexpr int SignificandBits = 52;  // p
inline constexpr int ExponentBias = 1023;
// e of the subnormals (and of exponent field 1): 1 - 1023 - 52 = -1074.
inline constexpr int MinExponent = 1 - ExponentBias - SignificandBits;
// e of exponent field 2046: 2046 - 1023 - 52 = 971.
inline constexpr int MaxExponent = 2046 - ExponentBias - SignificandBits;
inline constexpr int Kappa = 2;  // Section 5.1.3: kappa = 2 for binary64
inline constexpr std::uint64_t HiddenBit = std::uint64_t{1} << SignificandBits;

// Both GCC and Clang provide a 128-bit unsigned integer on 64-bit targets; __extension__ keeps
// -Wpedantic quiet about it.
__extension__ typedef unsigned __int128 Uint128;

inline std::uint64_t high64(Uint128 x) { return static_cast<std::uint64_t>(x >> 64); }
inline std::uint64_t low64(Uint128 x) { return static_cast<std::uint64_t>(x); }

// The upper 128 of the 192 bits of x * phi: two 64-bit full multiplications and one addition
// with carry (Section 5.1.5).
inline Uint128 umul192Upper128(std::uint64_t x, const CachedPower& phi) {
  Uint128 r = static_cast<Uint128>(x) * phi.high;
  r += high64(static_cast<Uint128>(x) * phi.low);
  return r;
}

// Section 6.1: floor(n * log10(2)) = floor(n * 315653 / 2^20) for |n| <= 2620;
// 315653 = ceil(2^20 * log10(2)). Here |n| <= 1074.
constexpr int floorLog10Pow2(int n) { return (n * 315653) >> 20; }

// Section 6.2: floor(n * log2(10)) = floor(n * 1741647 / 2^19) for |n| <= 4003, and without
// 32-bit overflow for |n| <= 1233; 1741647 = floor(2^19 * log2(10)). Here |n| <= 326.
constexpr int floorLog2Pow10(int n) { return (n * 1741647) >> 19; }

// Section 6.3: floor(n * log10(2) - log10(4/3)) = floor((n * 631305 - 261663) / 2^21) for n in
// [-2985, 2936]; 631305 = floor(2^21 * log10(2)), 261663 the least admissible f of Theorems
// 4.7 and 4.8 for that m. Here n in [-1073, 971].
constexpr int floorLog10Pow2MinusLog10FourThirds(int n) { return (n * 631305 - 261663) >> 21; }

// The one-multiplication path scales w = c * 2^q by 10^(-K), K = floor(q log10 2) + 1, with the
// cached power of k = -K, whose binary exponent is e_k = floorLog2Pow10(k) - 127. The significand
// is shifted left by oneMulShift(q) = q + e_k + 139 before the product, so that the product's
// upper 128 bits hold w * 10^(-K) with 75 fraction bits (11 in the high word, 64 in the low).
// 10^(K-1) <= 2^q < 10^K gives q + floorLog2Pow10(-K) in [-4, -1], so the shift is 8 to 11 and
// c << shift stays below 2^64 for c < 2^53; the tests check every q.
constexpr int oneMulK(int q) { return floorLog10Pow2(q) + 1; }
constexpr int oneMulShift(int q) { return q + floorLog2Pow10(-oneMulK(q)) + 12; }

// What the one multiplication needs of a binary exponent q, looked up: on the common path one
// load costs less than the two log approximations and the index arithmetic.
struct OneMulStep {
  std::uint16_t powerIndex;       // of 10^(-K) in cachedPowers: -K - CachedPowerMinK
  std::uint8_t shift;             // oneMulShift(q), 8 to 11
  std::uint8_t halfSpacingShift;  // 12 - shift
};

// Indexed by the exponent field, 0 to 2046: field f > 0 has q = f - 1075, and the subnormals
// (field 0) share the q of field 1, MinExponent.
inline constexpr int OneMulStepCount = MaxExponent - MinExponent + 2;

constexpr std::array<OneMulStep, OneMulStepCount> makeOneMulSteps() {
  std::array<OneMulStep, OneMulStepCount> steps{};
  for (int field = 0; field < OneMulStepCount; ++field) {
    const int q = (field == 0 ? 1 : field) + MinExponent - 1;
    steps[static_cast<std::size_t>(field)] = {
        static_cast<std::uint16_t>(-oneMulK(q) - CachedPowerMinK),
        static_cast<std::uint8_t>(oneMulShift(q)), static_cast<std::uint8_t>(12 - oneMulShift(q))};
  }
  return steps;
}

// Entry f holds the steps of exponent field f.
inline constexpr auto oneMulSteps = makeOneMulSteps();

}  // namespace qor::text::dragonbox_detail
