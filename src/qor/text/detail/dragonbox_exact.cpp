// Dragonbox for binary64, written from J. Jeon, "Dragonbox: A New Floating-Point Binary-to-Decimal
// Conversion Algorithm" (2024): Algorithms 5.2 and 5.4 (normal interval) and 5.6 (shorter
// interval). Section and equation numbers below refer to that paper. Notation: w = f_c * 2^e,
// p = 52, q = 64, Q = 128, kappa = 2.
#include "qor/text/detail/dragonbox_exact.hpp"

#include "qor/text/detail/dragonbox_cache.hpp"
#include "qor/text/detail/dragonbox_internal.hpp"

namespace qor::text::dragonbox_detail {

namespace {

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

}  // namespace

// Algorithm 5.6: the shorter interval case (significand field 0, exponent field above 1), where
// the lower neighbour is half as far away: w_L = (f_c - 1/4) 2^e, w_R = (f_c + 1/2) 2^e, and
// both end points belong to I since f_c = 2^p is even.
Decimal64 exactShorterInterval(int e) {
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

Decimal64 exactNormalInterval(std::uint64_t fc, int e) {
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

}  // namespace qor::text::dragonbox_detail
