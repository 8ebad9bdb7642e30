// Internals of text/dragonbox.cpp shared with its tests: the binary64 constants and the
// multiply-and-shift log approximations of Section 6 of the Dragonbox paper. The tests prove each
// formula exact over the range of arguments the conversion uses.
#pragma once

#include <cstdint>

namespace qor::text::dragonbox_detail {

inline constexpr int SignificandBits = 52;  // p
inline constexpr int ExponentBias = 1023;
// e of the subnormals (and of exponent field 1): 1 - 1023 - 52 = -1074.
inline constexpr int MinExponent = 1 - ExponentBias - SignificandBits;
// e of exponent field 2046: 2046 - 1023 - 52 = 971.
inline constexpr int MaxExponent = 2046 - ExponentBias - SignificandBits;
inline constexpr int Kappa = 2;  // Section 5.1.3: kappa = 2 for binary64
inline constexpr std::uint64_t HiddenBit = std::uint64_t{1} << SignificandBits;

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

}  // namespace qor::text::dragonbox_detail
