// Float text: the table of known texts, the forms without ".0", the buffer and string
// wrappers and the digit writers, zeros, NaNs and infinities. The families of values where
// conversions break are in float_families_test.cpp.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "float_check.hpp"
#include "qor/text/dragonbox.hpp"
#include "qor/text/formatfloat.hpp"

namespace {

using qor::text::FloatBufferSize;
using qor::text::testing::checkFloat;
using qor::text::testing::fromBits;
using qor::text::testing::hexBits;
using qor::text::testing::MaxSignificand;
using qor::text::testing::pattern;
using qor::text::testing::toBits;

// One row of a table: a double and the exact text wanted for it. The value is what the compiler
// rounded the literal to, so a literal may carry more digits than its text, or other ones.
struct TextCase {
  double value;
  const char* text;
};

// Texts in the default form with ".0". Several rows sit on the edges of fixed notation: 1e-7 and
// 1e16 are still written out, while 1e-8 and 1e17 go scientific. The NaN rows expect the same text
// for both signs, whereas zero and infinity keep theirs.
const TextCase KnownTexts[] = {
    {5.0, "5.0"},
    {45.0, "45.0"},
    {-45.0, "-45.0"},
    {180.0, "180.0"},
    {100.0, "100.0"},
    {0.1, "0.1"},
    {1234.5, "1234.5"},
    {0.30000000000000004, "0.30000000000000004"},
    {1e-9, "1e-9"},
    {1e21, "1e+21"},
    {123456789012345680000.0, "1.2345678901234568e+20"},
    {std::numeric_limits<double>::quiet_NaN(), "nan"},
    {-std::numeric_limits<double>::quiet_NaN(), "nan"},
    {std::numeric_limits<double>::infinity(), "inf"},
    {-std::numeric_limits<double>::infinity(), "-inf"},
    {-0.0, "-0.0"},
    {0.0, "0.0"},
    {1e-7, "0.0000001"},
    {1.5e-7, "0.00000015"},
    {1e-8, "1e-8"},
    {1e16, "10000000000000000.0"},
    {9.999999999999998e16, "99999999999999980.0"},
    {1e17, "1e+17"},
    {1e100, "1e+100"},
    {5e-324, "5e-324"},
    {1.7976931348623157e308, "1.7976931348623157e+308"},
    {-1.2345678901234566e-7, "-0.00000012345678901234566"},
};

// Compares texts rather than doubles, so the NaN rows work like any other, and a failure names the
// input by its bits, which tell -0.0 from 0.0 and one NaN from another.
TEST(FloatText, TableOfKnownTexts) {
  for (const TextCase& c : KnownTexts) {
    EXPECT_EQ(qor::text::toString(c.value), c.text) << "input bits " << hexBits(toBits(c.value));
  }
}

TEST(FloatText, ZerosNansAndInfinities) {
  EXPECT_EQ(qor::text::toString(fromBits(0)), "0.0");
  EXPECT_EQ(qor::text::toString(fromBits(std::uint64_t{1} << 63)), "-0.0");
  // Compares bits because -0.0 == 0.0 holds for doubles. It shows that the sign in the text
  // survives reading back.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(std::strtod("-0.0", nullptr)), std::uint64_t{1} << 63);
  // Non-zero payloads, since exponent field 2047 with a zero significand is infinity. The top
  // significand bit, 0x8000000000000, marks a quiet NaN, so the list mixes quiet and signalling
  // ones.
  const std::uint64_t payloads[] = {
      1, 2, 0x8000000000000, 0x8000000000001, 0x7ffffffffffff, MaxSignificand, 0x123456789abcd};
  for (std::uint64_t payload : payloads) {
    for (std::uint64_t sign : {std::uint64_t{0}, std::uint64_t{1} << 63}) {
      const std::uint64_t bits = sign | pattern(2047, payload);
      EXPECT_EQ(qor::text::toString(fromBits(bits)), "nan") << "input bits " << hexBits(bits);
    }
  }
  EXPECT_EQ(qor::text::toString(fromBits(pattern(2047, 0))), "inf");
  EXPECT_EQ(qor::text::toString(fromBits((std::uint64_t{1} << 63) | pattern(2047, 0))), "-inf");
}

// The 26 characters are the sign, "0.", six zeros and 17 digits: 1 + 2 + 6 + 17. Scientific texts
// stay shorter, with at most sign, 17 digits, point and "e-308", which makes 24.
TEST(FloatText, LongestTextIs26Characters) {
  EXPECT_EQ(qor::text::toString(-1.2345678901234566e-7).size(), 26u);
}

// Further texts: every branch of the layout, and the exponent widths.
const TextCase LayoutCases[] = {
    {1.0, "1.0"},
    {-1.0, "-1.0"},
    {0.5, "0.5"},
    {12.25, "12.25"},
    {0.001, "0.001"},
    {123456.789, "123456.789"},
    {1.5e-6, "0.0000015"},
    {9.9e-8, "9.9e-8"},
    {1.2345e-8, "1.2345e-8"},
    {12345678901234567.0, "12345678901234568.0"},
    {1.2345678901234567e16, "12345678901234568.0"},
    {1.2345678901234567e17, "1.2345678901234566e+17"},
    {1.5e17, "1.5e+17"},
    {4503599627370495.5, "4503599627370495.5"},
    {9007199254740992.0, "9007199254740992.0"},
    {9007199254740994.0, "9007199254740994.0"},
    {1e22, "1e+22"},
    {1e-10, "1e-10"},
    {1e-100, "1e-100"},
    {2.2250738585072014e-308, "2.2250738585072014e-308"},
    {2.225073858507201e-308, "2.225073858507201e-308"},
    {4.9406564584124654e-324, "5e-324"},
    {0x1p-25, "2.9802322387695312e-8"},  // the shorter interval's tie case, e = -77
    {0.1 + 0.2, "0.30000000000000004"},
    {1.0 / 3.0, "0.3333333333333333"},
    {2.0 / 3.0, "0.6666666666666666"},
    {123.456, "123.456"},
    {1e15, "1000000000000000.0"},
    {1.7976931348623157e308 / 2, "8.988465674311579e+307"},
};

TEST(FloatText, LayoutBranches) {
  for (const TextCase& c : LayoutCases) {
    EXPECT_EQ(qor::text::toString(c.value), c.text) << "input bits " << hexBits(toBits(c.value));
  }
}

// Dropping ".0" must leave fractions, scientific texts and infinity as they are. The text is taken
// by the returned length, so the test does not depend on a terminator.
TEST(FloatText, WithoutDotZeroOnlyIntegralFixedFormsAndZeroChange) {
  const TextCase cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {5.0, "5"},
      {100.0, "100"},
      {-45.0, "-45"},
      {1e16, "10000000000000000"},
      {0.1, "0.1"},
      {1234.5, "1234.5"},
      {1e21, "1e+21"},
      {1e-8, "1e-8"},
      {std::numeric_limits<double>::infinity(), "inf"},
  };
  for (const TextCase& c : cases) {
    char buffer[FloatBufferSize];
    const int n = qor::text::toChars(buffer, c.value, /*appendDotZero=*/false);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)), c.text)
        << "input bits " << hexBits(toBits(c.value));
  }
}

TEST(FloatText, FixedLayoutAtEveryPointPosition) {
  // Every P of fixed notation with 1 to 17 significant digits, with and without ".0": the text
  // built here by the rules ("0." and -P zeros; the point inside the digits; the digits, zeros
  // and ".0") from std::to_chars's shortest digits, against toChars.
  std::mt19937_64 rng(2406);
  // P is the number of digits before the decimal point, so the value is d.ddd times 10^(P-1). P =
  // 3 with the digits 125 is 1.25e2, or 125; P <= 0 means zeros directly behind the point.
  for (int point = -6; point <= 17; ++point) {
    for (int count = 1; count <= 17; ++count) {
      // The first digit is 1 to 9, so P is not shifted by a leading zero. With count 1 the string
      // is just "7.", which strtod accepts before an exponent.
      std::string wanted = std::to_string(1 + rng() % 9) + ".";
      for (int i = 1; i < count; ++i) wanted += static_cast<char>('0' + rng() % 10);
      const double value = std::strtod((wanted + "e" + std::to_string(point - 1)).c_str(), nullptr);
      // The value's own shortest digits and point, which a 16- or 17-digit decimal may not keep.
      char shortest[32];
      // Without a precision argument std::to_chars gives the shortest digits that read back. It
      // writes no NUL, so r.ptr marks the end of the text.
      const auto r =
          std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific);
      const std::string sci(shortest, r.ptr);
      const std::size_t e = sci.find('e');
      // A single digit comes without a point: "5e+00" has its e at index 1 and nothing more to
      // take. In "1.25e+02" the e is at index 4, so "1" and "25" are joined to "125".
      std::string digits = sci.substr(0, 1) + (e > 1 ? sci.substr(2, e - 2) : "");
      // atoi reads the signed exponent behind the e; "+02" gives 2 and so P = 3.
      const int p = std::atoi(sci.c_str() + e + 1) + 1;
      // For example, 9.9999999999999999e16 starts with P = 17 but reads as 1e17, whose P is 18 and
      // whose text is scientific.
      if (p < -6 || p > 17) continue;  // rounded over the fixed range's edge
      const int n = static_cast<int>(digits.size());
      std::string want;
      // The three cases, by example: P = -2 with "5" gives 0.005, P = 3 with "12345" gives 123.45,
      // and P = 3 with "12" gives 120. P equal to n adds no zeros and still belongs to the last
      // case.
      if (p <= 0) {
        want = "0." + std::string(static_cast<std::size_t>(-p), '0') + digits;
      } else if (p < n) {
        want = digits.substr(0, static_cast<std::size_t>(p)) + "." +
               digits.substr(static_cast<std::size_t>(p));
      } else {
        want = digits + std::string(static_cast<std::size_t>(p - n), '0');
      }
      for (const bool dotZero : {false, true}) {
        // For p >= n the value is integral and has no point yet, so the flag matters there alone.
        const std::string text = want + (dotZero && p >= n ? ".0" : "");
        char buffer[FloatBufferSize];
        const int length = qor::text::toChars(buffer, value, dotZero);
        ASSERT_EQ(std::string(buffer, static_cast<std::size_t>(length)), text) << sci;
      }
    }
  }
}

TEST(FloatText, WriteFloatToBufferPutsNulBehindText) {
  char buffer[FloatBufferSize];
  // The filler makes sure that a NUL found behind the text was put there by the call. The returned
  // length does not count it.
  std::memset(buffer, 'x', sizeof buffer);
  const int n = qor::text::writeFloatToBufferRoundtrip(buffer, -1.2345678901234566e-7);
  EXPECT_EQ(n, 26);
  EXPECT_STREQ(buffer, "-0.00000012345678901234566");
}

// A write may run past the end of the text, which has at most 26 characters, but must not reach
// index 35. The values take different layouts: leading zeros, integral with ".0", plain fraction
// and scientific.
TEST(FloatText, WritesStayWithinTheFirst35Characters) {
  const double values[] = {-1.2345678901234566e-7,
                           -1.2345678901234567e16,
                           -0.12345678901234568,
                           -1.2345678901234567e-100,
                           -1e16,
                           -5e-324};
  for (double v : values) {
    char buffer[FloatBufferSize];
    std::memset(buffer, 'x', sizeof buffer);
    qor::text::toChars(buffer, v, true);
    for (int i = 35; i < FloatBufferSize; ++i) {
      ASSERT_EQ(buffer[i], 'x') << "index " << i << ", input bits " << hexBits(toBits(v));
    }
  }
}

TEST(FloatText, AddFloatAppendsBehindExistingText) {
  std::string s = "rate was ";
  qor::text::addFloat(s, 5.0);
  s += ", ";
  qor::text::addFloatRoundtrip(s, -0.25);
  EXPECT_EQ(s, "rate was 5.0, -0.25");
  // Takes three characters of a longer string, so the count and not the NUL must end the copy.
  qor::text::addCstringN(s, "abcdef", 3);
  EXPECT_EQ(s, "rate was 5.0, -0.25abc");
}

TEST(DigitWriters, DecimalLengthAtEveryPowerOfTen) {
  EXPECT_EQ(qor::text::decimalLength(1), 1);
  std::uint64_t p = 10;
  // p is 10^(digits-1), so p - 1 is the largest number one digit shorter: 99 has 2 digits, 100 has
  // 3. Starting at 10 keeps zero from being passed.
  for (int digits = 2; digits <= 17; ++digits, p *= 10) {
    EXPECT_EQ(qor::text::decimalLength(p - 1), digits - 1) << p - 1;
    EXPECT_EQ(qor::text::decimalLength(p), digits) << p;
  }
  EXPECT_EQ(qor::text::decimalLength(99999999999999999u), 17);
  // Both sides of 2^32, where a value stops fitting 32 bits while its length stays 10.
  EXPECT_EQ(qor::text::decimalLength(4294967295u), 10);
  EXPECT_EQ(qor::text::decimalLength(4294967296u), 10);
}

// The digits are padded with zeros on the left to eight, and the count covers the right end only:
// 100 gives "00000100" and 2. The buffer has no room for a NUL, hence the string built with length
// 8.
TEST(DigitWriters, Utoa8DigitsCountsTrailingZeros) {
  const struct {
    std::uint32_t value;
    const char* digits;
    int trailingZeros;
  } cases[] = {
      {1, "00000001", 0},        {10, "00000010", 1},       {12345678, "12345678", 0},
      {10000000, "10000000", 7}, {12340000, "12340000", 4}, {12345000, "12345000", 3},
      {12000000, "12000000", 6}, {99999990, "99999990", 1}, {100, "00000100", 2},
  };
  for (const auto& c : cases) {
    char buf[8];
    EXPECT_EQ(qor::text::utoa8DigitsSkipTrailingZeros(buf, c.value), c.trailingZeros) << c.value;
    EXPECT_EQ(std::string(buf, 8), c.digits);
  }
}

TEST(DigitWriters, PrintBackwardsMatchesToStringAndCountsZeros) {
  std::mt19937_64 rng(7);
  std::vector<std::uint64_t> values = {1,
                                       9,
                                       10,
                                       100,
                                       1000,
                                       10000,
                                       100000000,
                                       1000000000000,
                                       10000000000000000,
                                       99999999999999999,
                                       12345678900000000};
  for (int i = 0; i < 200000; ++i) {
    // The remainder keeps values below 10^17, which is at most 17 digits.
    std::uint64_t v = rng() % 100000000000000000u;
    const std::uint64_t scale[] = {1, 10, 1000, 10000, 100000000, 1000000000000};
    // Division and multiplication clear the low digits: 123456 with scale 1000 becomes 123000. A
    // value below its scale becomes 0 and is dropped, as zero has no last non-zero digit to count
    // from.
    v = v / scale[i % 6] * scale[i % 6];  // plenty of trailing zeros
    if (v != 0) values.push_back(v);
  }
  for (std::uint64_t v : values) {
    char buf[FloatBufferSize];
    // Filled with '0' beforehand, so a trailing zero that the writer counts but does not store
    // still compares equal.
    std::memset(buf, '0', 32);
    const int len = qor::text::decimalLength(v);
    const int zeros = qor::text::printDecimalDigitsBackwards(buf, len, v);
    const std::string want = std::to_string(v);
    ASSERT_EQ(std::string(buf, static_cast<std::size_t>(len)), want);
    const auto last = want.find_last_not_of('0');
    // For "12300" the last non-zero digit is at index 2, so 5 - 1 - 2 = 2 zeros are expected.
    ASSERT_EQ(zeros, static_cast<int>(want.size() - 1 - last)) << v;
  }
}

TEST(DigitGeneration, IntegersBelow2To53ComeOutWhole) {
  std::mt19937_64 rng(53);
  std::vector<std::uint64_t> values = {
      1, 2, 10, 100, 1000000, 4503599627370496, 9007199254740991, 1000000000000000};
  // The shift is 11 to 63, leaving 53 down to 1 bits, so integers of every size occur. Setting the
  // low bit makes them odd and non-zero; the next loop adds 1 instead, which lets even values in
  // and still excludes zero.
  for (int i = 0; i < 100000; ++i) values.push_back((rng() >> (11 + rng() % 53)) | 1);
  for (int i = 0; i < 100000; ++i) values.push_back((rng() >> (11 + rng() % 53)) + 1);
  for (std::uint64_t v : values) {
    const std::uint64_t bits = toBits(static_cast<double>(v));
    // The values are positive, so the sign bit is 0 and bits >> 52 is the exponent field alone.
    const auto d = qor::text::toDecimal64(bits & ((std::uint64_t{1} << 52) - 1), bits >> 52);
    // Compared without stripping trailing zeros: 1000000 must come back as 1000000 with exponent
    // 0, not as 1 with exponent 6.
    ASSERT_EQ(d.significand, v) << "input bits " << hexBits(bits);
    ASSERT_EQ(d.exponent, 0) << "input bits " << hexBits(bits);
  }
}

}  // namespace
