// Exactness of the one-multiplication digit generation where it could slip: every binary exponent
// with its smallest, largest and random significands, every exponent's narrower interval, exact
// ties and interval end points on the decimal grid (the values the fast path hands to the exact
// Dragonbox side path), the dtoa-benchmark data set of random values rounded to 1..17 digits, and
// the fast path against the exact algorithm on the same inputs. Seeded and deterministic.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "float_check.hpp"
#include "qor/text/detail/dragonbox_exact.hpp"
#include "qor/text/dragonbox.hpp"

namespace {

using qor::text::testing::checkAll;
using qor::text::testing::hexBits;
using qor::text::testing::MaxSignificand;
using qor::text::testing::pattern;
using qor::text::testing::withoutTrailingZeros;

TEST(FloatExactness, EveryBinaryExponentWithSmallestLargestAndRandomSignificands) {
  std::vector<std::uint64_t> p;
  std::mt19937_64 rng(2046);
  for (std::uint64_t ef = 0; ef <= 2046; ++ef) {
    for (const std::uint64_t s : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{2},
                                  std::uint64_t{3}, MaxSignificand - 1, MaxSignificand}) {
      if (ef != 0 || s != 0) p.push_back(pattern(ef, s));
    }
    for (int i = 0; i < 64; ++i) p.push_back(pattern(ef, rng() & MaxSignificand));
  }
  EXPECT_EQ(checkAll(p), "");
}

TEST(FloatExactness, EveryExponentsNarrowerIntervalMatchesTheExactAlgorithm) {
  // Significand field 0, exponent field above 1: the lower neighbour is half as far away.
  std::vector<std::uint64_t> p;
  for (std::uint64_t ef = 2; ef <= 2046; ++ef) {
    p.push_back(pattern(ef, 0));
    const int e = static_cast<int>(ef) - 1075;
    const auto got = withoutTrailingZeros(qor::text::toDecimal64(0, ef));
    const auto want = withoutTrailingZeros(qor::text::dragonbox_detail::exactShorterInterval(e));
    if (e < -52 || e > 0) {  // integral powers of two come out whole instead
      ASSERT_EQ(got.significand, want.significand) << "exponent field " << ef;
      ASSERT_EQ(got.exponent, want.exponent) << "exponent field " << ef;
    }
  }
  EXPECT_EQ(checkAll(p), "");
}

TEST(FloatExactness, SeventeenDigitTiesGoToTheEvenDigit) {
  // w = o * 2^(j-1) with o odd and 5^-j * o an odd number of 17 or 18 digits: 10^-j w is then
  // an odd multiple of 1/2, so the two nearest 17-digit candidates are equally far from w
  // (1000000000000000.25 lies halfway between ...0.2 and ...0.3).
  std::vector<std::uint64_t> p;
  std::mt19937_64 rng(17);
  std::uint64_t five = 1;
  for (int j = -1; j >= -22; --j) {
    five *= 5;
    const double lowest = std::ceil(2e16 / static_cast<double>(five));
    const double highest = std::min(2e17 / static_cast<double>(five), 0x1p53);
    if (lowest >= highest) continue;
    for (int i = 0; i < 2000; ++i) {
      const auto span = static_cast<std::uint64_t>(highest - lowest);
      const std::uint64_t odd = (static_cast<std::uint64_t>(lowest) + rng() % span) | 1;
      p.push_back(std::bit_cast<std::uint64_t>(std::ldexp(static_cast<double>(odd), j - 1)));
    }
  }
  ASSERT_GT(p.size(), 10000u);
  EXPECT_EQ(checkAll(p), "");
}

TEST(FloatExactness, IntervalEndPointsOnTheDecimalGrid) {
  // (2c -+ 1) 2^(q-1) = m 10^K for the K of the fast path: 2c -+ 1 = 5^K o with o odd, and
  // q - 1 >= K. The end point counts for even c and not for odd c; both kinds are made.
  std::vector<std::uint64_t> p;
  std::mt19937_64 rng(54);
  for (int q = 3; q <= 80; ++q) {
    const int k = static_cast<int>(std::floor(q * 0.30102999566398120)) + 1;
    if (q - 1 < k) continue;
    std::uint64_t five = 1;
    for (int i = 0; i < k; ++i) five *= 5;
    if (five > (std::uint64_t{1} << 53)) continue;
    const std::uint64_t lowest = ((std::uint64_t{1} << 53) + five - 1) / five;
    const std::uint64_t highest = (std::uint64_t{1} << 54) / five;
    for (int i = 0; i < 400 && lowest < highest; ++i) {
      const std::uint64_t odd = (lowest + rng() % (highest - lowest)) | 1;
      for (const int side : {-1, 1}) {
        const std::uint64_t twoC =
            five * odd - static_cast<std::uint64_t>(side);  // 2c = 5^K o -+ 1
        const std::uint64_t c = twoC / 2;
        if (c < (std::uint64_t{1} << 52) || c >= (std::uint64_t{1} << 53)) continue;
        p.push_back(pattern(static_cast<std::uint64_t>(q + 1075), c & MaxSignificand));
      }
    }
  }
  ASSERT_GT(p.size(), 5000u);
  EXPECT_EQ(checkAll(p), "");
}

TEST(FloatExactness, DigitRunsOfNinesThatCarryIntoTheLeadingDigits) {
  // 17-digit decimals ending in 999 followed by a digit that rounds to ten, and those of 15 or
  // 16 nines: the text's last digits carry into the groups before them, up to a new first
  // digit. Each with its binary neighbours, at exponents across the range.
  std::vector<std::uint64_t> p;
  std::mt19937_64 rng(999);
  for (int i = 0; i < 40000; ++i) {
    std::string digits = std::to_string(1 + rng() % 9);
    const int random = static_cast<int>(rng() % 14);  // 0 to 13 random digits, then nines
    for (int d = 0; d < random; ++d) digits += static_cast<char>('0' + rng() % 10);
    while (digits.size() < 16) digits += '9';
    digits += static_cast<char>('5' + rng() % 5);
    const int exponent = static_cast<int>(rng() % 600) - 300;
    const std::string text =
        digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(exponent);
    const std::uint64_t b = std::bit_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr));
    p.insert(p.end(), {b - 1, b, b + 1});
  }
  EXPECT_EQ(checkAll(p), "");
}

TEST(FloatExactness, RandomValuesRoundedToOneToSeventeenDigits) {
  // The dtoa-benchmark data set: random finite bit patterns printed with n significant digits
  // and read back, n = 1 .. 17.
  std::vector<std::uint64_t> p;
  std::mt19937_64 rng(1017);
  for (int digits = 1; digits <= 17; ++digits) {
    for (int i = 0; i < 20000;) {
      const double x = std::bit_cast<double>(rng());
      if (!std::isfinite(x)) continue;
      char text[40];
      std::snprintf(text, sizeof text, "%.*e", digits - 1, x);
      p.push_back(std::bit_cast<std::uint64_t>(std::strtod(text, nullptr)));
      ++i;
    }
  }
  EXPECT_EQ(checkAll(p), "");
}

TEST(FloatExactness, FastPathAgreesWithTheExactAlgorithm) {
  // The same regular-interval inputs through toDecimal64 and through Algorithms 5.2 and 5.4:
  // random significands at every exponent, subnormals included, and values near integers.
  std::mt19937_64 rng(128);
  int failures = 0;
  for (std::uint64_t ef = 0; ef <= 2046; ++ef) {
    for (int i = 0; i < 400; ++i) {
      std::uint64_t s = rng() & MaxSignificand;
      if (i % 4 == 1) s |= MaxSignificand >> (rng() % 20);     // long runs of one bits
      if (i % 4 == 2) s &= ~(MaxSignificand >> (rng() % 20));  // long runs of zero bits
      if (s == 0) s = 1;
      const std::uint64_t c = ef == 0 ? s : s | (std::uint64_t{1} << 52);
      const int q = ef == 0 ? -1074 : static_cast<int>(ef) - 1075;
      if (q <= 0 && q >= -52 && (c & ((std::uint64_t{1} << -q) - 1)) == 0) continue;  // integers
      const auto got = withoutTrailingZeros(qor::text::toDecimal64(s, ef));
      const auto want =
          withoutTrailingZeros(qor::text::dragonbox_detail::exactNormalInterval(c, q));
      if (got.significand != want.significand || got.exponent != want.exponent) {
        ADD_FAILURE() << "input bits " << hexBits(pattern(ef, s)) << ": " << got.significand << "e"
                      << got.exponent << ", exact " << want.significand << "e" << want.exponent;
        if (++failures == 20) return;
      }
    }
  }
}

}  // namespace
