// Proof of the digit generation's tables and constants: every cached power of ten recomputed
// exactly with a small big-integer type of this test (independent of gen_dragonbox_cache.py), the
// table covering every k both paths ask for, the one-multiplication path's scaling and shifts for
// every binary exponent, the multiply-and-shift log formulas of Section 6 of the Dragonbox paper
// exact over the ranges it claims, and the digit-word arithmetic of the layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "qor/text/detail/digit_words.hpp"
#include "qor/text/detail/dragonbox_cache.hpp"
#include "qor/text/detail/dragonbox_internal.hpp"

namespace {

using namespace qor::text::dragonbox_detail;

// Unsigned big integer, little-endian 32-bit limbs, just the operations the proof needs.
class BigUint {
 public:
  BigUint() = default;
  explicit BigUint(std::uint64_t v) {
    while (v != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(v));
      v >>= 32;
    }
  }
  static BigUint fromHighLow(std::uint64_t high, std::uint64_t low) {
    BigUint r(high);
    r.shiftLeft(64);
    r.add(BigUint(low));
    return r;
  }

  void mulSmall(std::uint32_t m) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t t = static_cast<std::uint64_t>(limb) * m + carry;
      limb = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    trim();
  }

  void shiftLeft(int bits) {
    if (limbs_.empty() || bits == 0) return;
    const int whole = bits / 32;
    const int part = bits % 32;
    limbs_.insert(limbs_.begin(), static_cast<std::size_t>(whole), 0u);
    if (part != 0) {
      std::uint32_t carry = 0;
      for (std::size_t i = static_cast<std::size_t>(whole); i < limbs_.size(); ++i) {
        const std::uint32_t next = limbs_[i] >> (32 - part);
        limbs_[i] = (limbs_[i] << part) | carry;
        carry = next;
      }
      if (carry != 0) limbs_.push_back(carry);
    }
  }

  void add(const BigUint& o) {
    if (limbs_.size() < o.limbs_.size()) limbs_.resize(o.limbs_.size(), 0u);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      const std::uint64_t t = carry + limbs_[i] + (i < o.limbs_.size() ? o.limbs_[i] : 0u);
      limbs_[i] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }

  // *this -= o, with *this >= o.
  void sub(const BigUint& o) {
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      std::int64_t t = static_cast<std::int64_t>(limbs_[i]) - borrow -
                       static_cast<std::int64_t>(i < o.limbs_.size() ? o.limbs_[i] : 0u);
      borrow = t < 0 ? 1 : 0;
      if (t < 0) t += std::int64_t{1} << 32;
      limbs_[i] = static_cast<std::uint32_t>(t);
    }
    trim();
  }

  friend BigUint operator*(const BigUint& a, const BigUint& b) {
    BigUint r;
    if (a.limbs_.empty() || b.limbs_.empty()) return r;
    r.limbs_.assign(a.limbs_.size() + b.limbs_.size(), 0u);
    for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < b.limbs_.size(); ++j) {
        const std::uint64_t t =
            static_cast<std::uint64_t>(a.limbs_[i]) * b.limbs_[j] + r.limbs_[i + j] + carry;
        r.limbs_[i + j] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
      }
      r.limbs_[i + b.limbs_.size()] = static_cast<std::uint32_t>(carry);
    }
    r.trim();
    return r;
  }

  int bitLength() const {
    if (limbs_.empty()) return 0;
    int bits = static_cast<int>(limbs_.size() - 1) * 32;
    for (std::uint32_t top = limbs_.back(); top != 0; top >>= 1) ++bits;
    return bits;
  }

  friend int compare(const BigUint& a, const BigUint& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<std::uint32_t> limbs_;
};

const BigUint& pow10(int n) {
  static const std::vector<BigUint> table = [] {
    std::vector<BigUint> t(3100);
    t[0] = BigUint(1);
    for (std::size_t i = 1; i < t.size(); ++i) {
      t[i] = t[i - 1];
      t[i].mulSmall(10);
    }
    return t;
  }();
  return table.at(static_cast<std::size_t>(n));
}

// Compares a * 10^t * 2^w with b * 10^u * 2^v exactly (negative exponents cross sides).
int compareScaled(std::uint32_t a, int t, int w, std::uint32_t b, int u, int v) {
  BigUint lhs = pow10(std::max(t, 0)) * pow10(std::max(-u, 0));
  lhs.mulSmall(a);
  lhs.shiftLeft(std::max(w, 0) + std::max(-v, 0));
  BigUint rhs = pow10(std::max(u, 0)) * pow10(std::max(-t, 0));
  rhs.mulSmall(b);
  rhs.shiftLeft(std::max(v, 0) + std::max(-w, 0));
  return compare(lhs, rhs);
}

// floor(k * log2(10)) exactly: bit length of 10^k minus one, or minus ceil(log2(10^-k)).
int exactFloorLog2Pow10(int k) {
  if (k >= 0) return pow10(k).bitLength() - 1;
  BigUint n = pow10(-k);
  n.sub(BigUint(1));
  return -n.bitLength();
}

TEST(CachedPowers, EveryEntryIsTheCeilingOfItsPowerOfTen) {
  constexpr int Entries = CachedPowerMaxK - CachedPowerMinK + 1;
  static_assert(sizeof(cachedPowers) / sizeof(cachedPowers[0]) == Entries);
  for (int k = CachedPowerMinK; k <= CachedPowerMaxK; ++k) {
    const CachedPower& entry = cachedPowers[k - CachedPowerMinK];
    const int ek = exactFloorLog2Pow10(k) - 128 + 1;
    // phi = ceil(N / M) with N / M = 10^k * 2^(-e_k):  (phi - 1) * M < N <= phi * M.
    BigUint n = pow10(std::max(k, 0));
    n.shiftLeft(std::max(-ek, 0));
    BigUint m = pow10(std::max(-k, 0));
    m.shiftLeft(std::max(ek, 0));
    const BigUint phi = BigUint::fromHighLow(entry.high, entry.low);
    BigUint phiMinusOne = phi;
    phiMinusOne.sub(BigUint(1));
    EXPECT_GE(compare(phi * m, n), 0) << "k = " << k << ": entry below 10^k * 2^(-e_k)";
    EXPECT_LT(compare(phiMinusOne * m, n), 0) << "k = " << k << ": entry not the ceiling";
    EXPECT_NE(entry.high >> 63, 0u) << "k = " << k << ": entry below 2^127";
    // The shorter interval case adds high >> 53 to high (Section 5.2.1): no overflow.
    EXPECT_GE(~std::uint64_t{0} - entry.high, entry.high >> 53) << "k = " << k;
  }
}

TEST(CachedPowers, TableCoversEveryKTheConversionUses) {
  for (int e = MinExponent; e <= MaxExponent; ++e) {
    const int k = Kappa - floorLog10Pow2(e);  // normal interval case
    EXPECT_GE(k, CachedPowerMinK) << "e = " << e;
    EXPECT_LE(k, CachedPowerMaxK) << "e = " << e;
    const int beta = e + floorLog2Pow10(k);  // equation (11): 6 <= beta <= 9 for kappa = 2
    EXPECT_GE(beta, 6) << "e = " << e;
    EXPECT_LE(beta, 9) << "e = " << e;
    if (e > MinExponent) {  // shorter interval case: exponent field above 1
      const int k0 = -floorLog10Pow2MinusLog10FourThirds(e);
      EXPECT_GE(k0, CachedPowerMinK) << "e = " << e;
      EXPECT_LE(k0, CachedPowerMaxK) << "e = " << e;
      const int beta0 = e + floorLog2Pow10(k0);  // Section 5.2.2: 0 <= beta <= 3
      EXPECT_GE(beta0, 0) << "e = " << e;
      EXPECT_LE(beta0, 3) << "e = " << e;
    }
  }
}

TEST(CachedPowers, OneMultiplicationScalingHoldsForEveryBinaryExponent) {
  // Every q of the regular interval (subnormals use q = MinExponent). The comments of
  // regularInterval in dragonbox.cpp rest on these facts.
  for (int q = MinExponent; q <= MaxExponent; ++q) {
    const int k = oneMulK(q);
    // 10^(K-1) <= 2^q < 10^K, so c/10 <= w / 10^K < c; and 2^q > 10^(K-1) unless q = 0, so the
    // half-spacing h = 2^(q-1) / 10^K exceeds 1/20 wherever the path runs.
    ASSERT_LE(compareScaled(1, k - 1, 0, 1, 0, q), 0) << "q = " << q;
    ASSERT_GT(compareScaled(1, k, 0, 1, 0, q), 0) << "q = " << q;
    if (q != 0) {
      ASSERT_LT(compareScaled(1, k - 1, 0, 1, 0, q), 0) << "q = " << q;
    }
    ASSERT_GE(-k, CachedPowerMinK) << "q = " << q;
    ASSERT_LE(-k, CachedPowerMaxK) << "q = " << q;
    // The shift puts the product's binary point 75 bits up: shift = q + e_(-K) + 139, with
    // e_(-K) = floor(-K log2 10) - 127 computed exactly here; 8 <= shift <= 11 keeps c << shift
    // below 2^64 for c < 2^53 and the half-spacing shift 12 - shift within 1 to 4.
    const int shift = oneMulShift(q);
    ASSERT_EQ(shift, q + (exactFloorLog2Pow10(-k) - 127) + 139) << "q = " << q;
    ASSERT_GE(shift, 8) << "q = " << q;
    ASSERT_LE(shift, 11) << "q = " << q;
    // The looked-up steps are these, at the exponent field of q (and at field 0 for q =
    // MinExponent, the subnormals').
    const OneMulStep& step = oneMulSteps[static_cast<std::size_t>(q - MinExponent + 1)];
    ASSERT_EQ(step.powerIndex, -k - CachedPowerMinK) << "q = " << q;
    ASSERT_EQ(step.shift, shift) << "q = " << q;
    ASSERT_EQ(step.halfSpacingShift, 12 - shift) << "q = " << q;
    if (q == MinExponent) {
      ASSERT_EQ(oneMulSteps[0].powerIndex, step.powerIndex);
      ASSERT_EQ(oneMulSteps[0].shift, step.shift);
    }
  }
}

TEST(DigitWords, DigitCountFromBitLengthIsExactForEveryLength) {
  // t = floor(b * 1233 / 2^12) for bit length b: 10^(t-1) <= 2^(b-1) and 2^b - 1 < 10^(t+1)
  // (up to 10^17 - 1) bound every value of that length, so t + (d >= 10^t) is its digit count.
  for (int b = 1; b <= 57; ++b) {
    const int t = (b * 1233) >> 12;
    ASSERT_LE(t, 17);
    if (t >= 1) {
      ASSERT_LE(compareScaled(1, t - 1, 0, 1, 0, b - 1), 0) << "b = " << b;
    }
    ASSERT_LE(compareScaled(1, 0, b, 1, t + 1, 0), 0) << "b = " << b;  // 2^b <= 10^(t+1)
    const std::uint64_t least = std::uint64_t{1} << (b - 1);
    const std::uint64_t most =
        std::min((std::uint64_t{1} << b) - 1, std::uint64_t{99999999999999999});
    for (const std::uint64_t d : {least, most}) {
      int digits = 0;
      for (std::uint64_t v = d; v != 0; v /= 10) ++digits;
      ASSERT_EQ(digitCountFromBits(d), digits) << d;
    }
  }
  for (int n = 0; n <= 17; ++n) ASSERT_EQ(compare(BigUint(powersOfTen[n]), pow10(n)), 0) << n;
}

TEST(DigitWords, LaneDivisionsAreExactOnTheirRanges) {
  for (std::uint64_t x = 0; x < 10000; ++x) {
    ASSERT_EQ(((x * DivideBy100Magic) >> 16) >> DivideBy100Shift, x / 100) << x;
  }
  for (std::uint64_t x = 0; x < 100; ++x) {
    ASSERT_EQ((x * DivideBy10Magic) >> 16, x / 10) << x;
  }
  for (std::uint64_t x = 0; x < 10000; ++x) {
    ASSERT_EQ((x * 10486) >> 20, x / 100) << x;         // the base-100 split of a 4-digit lane
    ASSERT_LT(x * 10486, std::uint64_t{1} << 27) << x;  // stays in its 32-bit lane
  }
  for (std::uint64_t x = 0; x < 100; ++x) {
    ASSERT_EQ((x * 103) >> 10, x / 10) << x;          // the base-10 split of a 2-digit lane
    ASSERT_LT(x * 103, std::uint64_t{1} << 14) << x;  // stays in its 16-bit lane
  }
}

TEST(DigitWords, EightDigitWordsMatchTheirDecimalText) {
  std::vector<std::uint32_t> values = {0, 1, 9, 10, 99999999, 10000000, 12345678, 90000000};
  for (std::uint32_t v = 0; v < 100000000; v += 9973) values.push_back(v);
  for (std::uint32_t v = 0; v < 100000000; v += 1000000) values.push_back(v);
  for (const std::uint32_t v : values) {
    char text[9];
    std::snprintf(text, sizeof text, "%08u", v);
    const std::uint64_t word = eightDigitValues(v);
    char stored[8];
    storeEightDigits(stored, word);
    ASSERT_EQ(std::string(stored, 8), text) << v;
    int zeros = 0;
    while (zeros < 8 && text[7 - zeros] == '0') ++zeros;
    ASSERT_EQ(trailingZeroDigits(word), zeros) << v;
  }
}

TEST(DigitWords, SixteenDigitsAndTheirSignificantDigits) {
  // Where the last nonzero digit falls: nowhere (the first digit alone), each end of each half,
  // and their neighbours; then a spread of halves. The portable words must agree with the
  // digits wherever the vector form is used.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> halves = {{0, 0},
                                                                 {0, 1},
                                                                 {0, 10000000},
                                                                 {1, 0},
                                                                 {10000000, 0},
                                                                 {99999999, 99999999},
                                                                 {12345678, 90000000},
                                                                 {12345678, 0},
                                                                 {9999, 10000},
                                                                 {10000, 9999}};
  for (std::uint64_t h = 0; h < 100000000; h += 99991) halves.push_back({h, 99999999 - h / 3});
  // An 8-digit half as its two 4-digit groups, the first in the low lane.
  const auto groups = [](std::uint64_t half) { return half / 10000 | (half % 10000) << 32; };
  for (const auto& [high8, low8] : halves) {
    char want[17];
    std::snprintf(want, sizeof want, "%08llu%08llu", static_cast<unsigned long long>(high8),
                  static_cast<unsigned long long>(low8));
    const SixteenDigits digits = sixteenDigitsOf(groups(high8), groups(low8));
    char text[16];
    storeSixteenDigits(text, digits);
    ASSERT_EQ(std::string(text, 16), want) << high8 << " " << low8;
    const std::string all = std::string("1") + want;
    const int count = static_cast<int>(all.find_last_not_of('0')) + 1;
    ASSERT_EQ(significantDigitCount(digits), count) << want;
    ASSERT_EQ(scientificDigitsLength(digits), count == 1 ? 1 : count + 1) << want;  // "1", "1.5"

    // The portable form, which targets without SSE2 use, says the same.
    const SixteenDigitWords portable = sixteenDigitWordsOf(groups(high8), groups(low8));
    const SixteenDigitWords words = wordsOf(digits);
    ASSERT_EQ(words.middle, portable.middle) << want;
    ASSERT_EQ(words.last, portable.last) << want;
    char portableText[16];
    storeSixteenDigits(portableText, portable);
    ASSERT_EQ(std::string(portableText, 16), want) << high8 << " " << low8;
    ASSERT_EQ(significantDigitCount(portable), count) << want;
    ASSERT_EQ(scientificDigitsLength(portable), count == 1 ? 1 : count + 1) << want;
  }
}

TEST(DigitWords, ExponentTextsHoldEveryScientificExponent) {
  for (int k = MinScientificExponent; k <= MaxScientificExponent; ++k) {
    const std::uint64_t entry = exponentTexts[static_cast<std::size_t>(k - MinScientificExponent)];
    const std::string want = std::string(k < 0 ? "e-" : "e+") + std::to_string(k < 0 ? -k : k);
    const int length = static_cast<int>(entry >> 56);
    ASSERT_EQ(length, static_cast<int>(want.size())) << k;
    char bytes[8];
    std::memcpy(bytes, &entry, 8);
    ASSERT_EQ(std::string(bytes, static_cast<std::size_t>(length)), want) << k;
  }
}

TEST(LogFormulas, FloorLog10Pow2IsExactFor2620EitherWay) {
  for (int n = -2620; n <= 2620; ++n) {
    const int j = floorLog10Pow2(n);
    // 10^j <= 2^n < 10^(j+1)
    ASSERT_LE(compareScaled(1, j, 0, 1, 0, n), 0) << "n = " << n;
    ASSERT_GT(compareScaled(1, j + 1, 0, 1, 0, n), 0) << "n = " << n;
  }
}

TEST(LogFormulas, FloorLog2Pow10IsExactFor1233EitherWay) {
  for (int k = -1233; k <= 1233; ++k) {
    const int j = floorLog2Pow10(k);
    EXPECT_EQ(j, exactFloorLog2Pow10(k)) << "k = " << k;
  }
}

TEST(LogFormulas, FloorLog10Pow2MinusLog10FourThirdsIsExactOnItsRange) {
  for (int n = -2985; n <= 2936; ++n) {
    const int j = floorLog10Pow2MinusLog10FourThirds(n);
    // 10^j <= 2^n * 3/4 < 10^(j+1), i.e. 4 * 10^j <= 3 * 2^n < 4 * 10^(j+1)
    ASSERT_LE(compareScaled(4, j, 0, 3, 0, n), 0) << "n = " << n;
    ASSERT_GT(compareScaled(4, j + 1, 0, 3, 0, n), 0) << "n = " << n;
  }
}

TEST(LogFormulas, ShorterIntervalTieExponentIsMinus77) {
  // Section 5.2.4: ties for -p-2-floor(log5(2^(p+4) / 3)) <= e <= -p-2-floor(log5(2^(p+2))).
  const auto largestPow5 = [](std::uint64_t factor, int twoExp) {  // largest j: f*5^j <= 2^n
    int j = 0;
    BigUint five(factor);
    BigUint limit(1);
    limit.shiftLeft(twoExp);
    while (true) {
      BigUint next = five;
      next.mulSmall(5);
      if (compare(next, limit) > 0) return j;
      five = next;
      ++j;
    }
  };
  const int p = SignificandBits;
  EXPECT_EQ(-p - 2 - largestPow5(3, p + 4), -77);
  EXPECT_EQ(-p - 2 - largestPow5(1, p + 2), -77);
}

}  // namespace
