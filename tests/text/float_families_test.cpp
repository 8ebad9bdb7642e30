// The families of values where conversions break, each value checked by checkFloat (strtod round
// trip, std::to_chars's digits and point, reference layout): every exponent, subnormals,
// integers around 2^53, powers of ten, the fixed/scientific boundaries, interval ties, trailing
// binary zeros, short decimals. Long: run by the default preset only.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "float_check.hpp"
#include "qor/text/formatfloat.hpp"

namespace {

using qor::text::testing::checkAll;
using qor::text::testing::MaxSignificand;
using qor::text::testing::pattern;
using qor::text::testing::toBits;

TEST(FloatFamilies, EveryExponentWithZeroSignificand) {
  // The shorter interval below exact powers of two, and the neighbours on both sides.
  std::vector<std::uint64_t> p;
  for (std::uint64_t ef = 0; ef <= 2046; ++ef) {
    p.push_back(pattern(ef, 0));
    p.push_back(pattern(ef, 1));
    p.push_back(pattern(ef, MaxSignificand));
    if (ef > 0) p.push_back(pattern(ef, 0) - 1);
  }
  EXPECT_EQ(checkAll(p), "");
}

TEST(FloatFamilies, Subnormals) {
  std::vector<std::uint64_t> p;
  for (std::uint64_t s = 1; s <= 100000; ++s) p.push_back(pattern(0, s));
  for (std::uint64_t s = MaxSignificand - 100000; s <= MaxSignificand; ++s)
    p.push_back(pattern(0, s));
  for (int bit = 0; bit < 52; ++bit) {
    const std::uint64_t s = std::uint64_t{1} << bit;
    p.insert(p.end(), {pattern(0, s), pattern(0, s - 1 + (s == 1)), pattern(0, s + 1)});
  }
  std::mt19937_64 rng(324);
  for (int i = 0; i < 300000; ++i) p.push_back(pattern(0, (rng() & MaxSignificand) | 1));
  // The least normals.
  for (std::uint64_t s = 0; s <= 10000; ++s) p.push_back(pattern(1, s));
  EXPECT_EQ(checkAll(p), "");
}

TEST(FloatFamilies, IntegersUpTo2To53AndAroundIt) {
  std::vector<std::uint64_t> p;
  for (std::uint64_t v = 1; v <= 300000; ++v) p.push_back(toBits(static_cast<double>(v)));
  const std::uint64_t two53 = std::uint64_t{1} << 53;
  for (std::uint64_t v = two53 - 20000; v <= two53 + 20000; v += 1) {
    p.push_back(toBits(static_cast<double>(v)));
  }
  std::mt19937_64 rng(2053);
  for (int i = 0; i < 300000; ++i) {
    p.push_back(toBits(static_cast<double>(rng() >> (rng() % 64))));
  }
  for (int k = 0; k < 64; ++k) {
    const double v = std::ldexp(1.0, k);
    p.insert(p.end(),
             {toBits(v), toBits(std::nextafter(v, 0.0)), toBits(std::nextafter(v, 1e300))});
  }
  EXPECT_EQ(checkAll(p), "");
}

TEST(FloatFamilies, PowersOfTenAndNeighbours) {
  std::vector<std::uint64_t> p;
  for (int k = -324; k <= 308; ++k) {
    const std::string text = "1e" + std::to_string(k);
    const double v = std::strtod(text.c_str(), nullptr);
    if (v == 0.0) continue;
    std::uint64_t b = toBits(v);
    for (std::uint64_t d = 0; d <= 3; ++d) {
      p.push_back(b + d);
      if (b > d) p.push_back(b - d);
    }
  }
  EXPECT_EQ(checkAll(p), "");
}

TEST(FloatFamilies, FixedAndScientificBoundaries) {
  // P = -6 / -7 and P = 17 / 18, with 1 to 17 digits, and the binary neighbours.
  std::vector<std::uint64_t> p;
  std::mt19937_64 rng(1718);
  for (int point : {-7, -6, -5, 0, 1, 16, 17, 18}) {
    for (int i = 0; i < 20000; ++i) {
      const int digits = 1 + static_cast<int>(rng() % 17);
      std::string text = std::to_string(1 + rng() % 9);
      for (int d = 1; d < digits; ++d) text += static_cast<char>('0' + rng() % 10);
      text = text.substr(0, 1) + "." + text.substr(1) + "e" + std::to_string(point - 1);
      const std::uint64_t b = toBits(std::strtod(text.c_str(), nullptr));
      p.insert(p.end(), {b - 1, b, b + 1});
    }
    for (const char* lead : {"1", "9.999999999999999", "9.9999999999999999", "5"}) {
      const std::string text = std::string(lead) + "e" + std::to_string(point - 1);
      const std::uint64_t b = toBits(std::strtod(text.c_str(), nullptr));
      p.insert(p.end(), {b - 1, b, b + 1});
    }
  }
  EXPECT_EQ(checkAll(p), "");
}

TEST(FloatFamilies, NormalIntervalTies) {
  // w = f * 2^e with f = odd * 2^t, t = -e - m - 1, m = -floor(e log10 2): then 10^m w is an odd
  // multiple of 1/2, and where w needs 17 digits the two nearest candidates are equally far
  // (1.78813934326171875e-7 gives 1.7881393432617188e-7). Exercises Algorithm 5.4's tie break.
  std::vector<std::uint64_t> p;
  std::mt19937_64 rng(5);
  for (int e = -76; e <= -1; ++e) {
    const int m = -static_cast<int>(std::floor(e * 0.30102999566398120));
    const int t = -e - m - 1;
    if (t < 0 || t > 52) continue;
    for (int i = 0; i < 3000; ++i) {
      const std::uint64_t odd = (rng() >> (11 + t)) | 1;
      const std::uint64_t f = (odd << t) | (std::uint64_t{1} << 52);
      if ((f >> 53) != 0) continue;
      p.push_back(pattern(static_cast<std::uint64_t>(e + 1075), f & MaxSignificand));
    }
  }
  EXPECT_EQ(checkAll(p), "");
}

TEST(FloatFamilies, ManyTrailingBinaryZeros) {
  std::vector<std::uint64_t> p;
  std::mt19937_64 rng(52);
  for (std::uint64_t ef = 1; ef <= 2046; ++ef) {
    for (int i = 0; i < 40; ++i) {
      const int zeros = static_cast<int>(rng() % 53);
      p.push_back(pattern(ef, (rng() & MaxSignificand) >> zeros << zeros));
    }
  }
  EXPECT_EQ(checkAll(p), "");
}

TEST(FloatFamilies, ShortDecimals) {
  std::vector<std::uint64_t> p;
  std::mt19937_64 rng(45);
  for (int i = 0; i < 300000; ++i) {
    const std::uint64_t digits = rng() % 1000000;
    const int exponent = static_cast<int>(rng() % 40) - 20;
    const std::string text = std::to_string(digits) + "e" + std::to_string(exponent);
    const double v = std::strtod(text.c_str(), nullptr);
    if (v != 0.0) p.push_back(toBits(v));
  }
  EXPECT_EQ(checkAll(p), "");
}

}  // namespace
