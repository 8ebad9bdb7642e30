// Integer text: the fixed cases and the digit-count boundaries, then seeded random
// values compared with std::to_chars.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "qor/text/digitsutils.hpp"

namespace {

using qor::text::toString;

// std::to_chars writes no terminating null, so the string is cut at r.ptr. The longest int64 text
// is 20 characters, "-9223372036854775808", so 32 bytes cannot run out and r.ec needs no check.
std::string viaToChars(std::int64_t x) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, r.ptr);
}

struct IntCase {
  std::int64_t value;
  const char* text;
};

// Shared by the string-form and fixed-buffer tests, so a row added here is checked in both. The
// minimum comes from numeric_limits because C++ has no negative literals: 9223372036854775808
// alone does not fit the type.
constexpr IntCase IntCases[] = {
    {0, "0"},
    {1, "1"},
    {-1, "-1"},
    {-5, "-5"},
    {9, "9"},
    {-9, "-9"},
    {10, "10"},
    {-10, "-10"},
    {99, "99"},
    {-99, "-99"},
    {100, "100"},
    {-100, "-100"},
    {101, "101"},
    {999, "999"},
    {1000, "1000"},
    {4294967295, "4294967295"},
    {4294967296, "4294967296"},
    {999999999999999999, "999999999999999999"},
    {1000000000000000000, "1000000000000000000"},
    {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
    {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
    {std::numeric_limits<std::int64_t>::min() + 1, "-9223372036854775807"},
};

TEST(IntText, TableOfTexts) {
  for (const IntCase& c : IntCases) {
    EXPECT_EQ(toString(c.value), c.text) << "value " << c.value;
  }
}

// The fixed-buffer form, at compile time: what the check sites build their texts with.
constexpr std::string_view constantText(std::int64_t x,
                                        char (&buffer)[qor::text::MaxIntTextLength]) {
  // writeInt returns the position behind the last character, so the difference is the length. The
  // view points into the caller's buffer and is valid only until that buffer is written again.
  return {buffer, static_cast<std::size_t>(qor::text::writeInt(buffer, x) - buffer)};
}
constexpr bool writesAtCompileTime() {
  char buffer[qor::text::MaxIntTextLength]{};
  // One buffer serves all three texts. That works because && finishes each comparison before the
  // next call overwrites the characters.
  return constantText(std::numeric_limits<std::int64_t>::min(), buffer) == "-9223372036854775808" &&
         constantText(-45, buffer) == "-45" && constantText(0, buffer) == "0";
}
static_assert(writesAtCompileTime());

TEST(IntText, FixedBufferFormAndLengthAgreeWithTheStringForm) {
  for (const IntCase& c : IntCases) {
    char buffer[qor::text::MaxIntTextLength];
    char* const end = qor::text::writeInt(buffer, c.value);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(end - buffer)), c.text)
        << "value " << c.value;
    // The length includes the minus sign: -10 must give 3, as strlen does for "-10".
    EXPECT_EQ(qor::text::intTextLength(c.value), static_cast<int>(std::strlen(c.text)))
        << "value " << c.value;
  }
}

TEST(IntText, EveryPowerOfTenAndItsNeighbours) {
  std::int64_t p = 1;
  for (int k = 0; k <= 18; ++k) {
    // Multiplying at the top of the round, not in the loop step, means nothing is multiplied after
    // k = 18. A further step to 10^19 would overflow the signed type, which is undefined.
    if (k > 0) p *= 10;  // 10^18 is the last power of ten below 2^63
    for (std::int64_t v : {p - 1, p, p + 1, -(p - 1), -p, -(p + 1)}) {
      EXPECT_EQ(toString(v), viaToChars(v)) << "value " << v;
    }
  }
}

// The 128-bit text against the plainest model: one digit at a time, lowest first.
__extension__ typedef unsigned __int128 Unsigned128;
__extension__ typedef __int128 Signed128;

// The sign is passed apart from the magnitude, so no negative number has to be negated here. The
// do-while runs once even for 0 and gives "0"; 120 is collected as "021" and then reversed.
std::string digitByDigit(Unsigned128 magnitude, bool negative) {
  std::string reversed;
  do {
    reversed += static_cast<char>('0' + static_cast<int>(magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  return (negative ? "-" : "") + std::string(reversed.rbegin(), reversed.rend());
}

TEST(IntText, Int128AtEveryPowerOfTenItsNeighboursAndTheExtremes) {
  const Unsigned128 unsignedMax = ~Unsigned128{0};
  const Signed128 signedMax = static_cast<Signed128>(unsignedMax >> 1);
  // The minimum has no positive counterpart in the signed type, so it is reached as -(2^127 - 1) -
  // 1.
  const Signed128 signedMin = -signedMax - 1;
  std::string text;
  qor::text::addUnsignedInt128(text, unsignedMax);
  EXPECT_EQ(text, "340282366920938463463374607431768211455");
  text.clear();
  qor::text::addInt128(text, signedMin);
  EXPECT_EQ(text, "-170141183460469231731687303715884105728");
  Unsigned128 power = 1;
  // 10^38 is the last power below 2^128. The step after it still multiplies once, but unsigned
  // arithmetic wraps without harm and that value is not used.
  for (int k = 0; k <= 38; ++k, power *= 10) {
    for (const Unsigned128 v : {power - 1, power, power + 1}) {
      text.clear();
      qor::text::addUnsignedInt128(text, v);
      EXPECT_EQ(text, digitByDigit(v, false)) << "10^" << k;
      if (v <= static_cast<Unsigned128>(signedMax)) {
        text.clear();
        qor::text::addInt128(text, -static_cast<Signed128>(v));
        // Zero has no sign, so v = 0, reached as 10^0 - 1, must give "0" and not "-0".
        EXPECT_EQ(text, digitByDigit(v, v != 0)) << "-10^" << k;
      }
    }
  }
  std::mt19937_64 random(128);
  for (int i = 0; i < 10000; ++i) {
    const Unsigned128 v = (static_cast<Unsigned128>(random()) << 64) | random();
    text.clear();
    // The shift runs through 0 to 127 again and again, so short texts are tried as well as
    // 39-digit ones; a shift of 127 leaves a single bit.
    qor::text::addUnsignedInt128(text, v >> (i % 128));
    EXPECT_EQ(text, digitByDigit(v >> (i % 128), false));
  }
}

TEST(IntText, AddIntAppendsBehindExistingText) {
  std::string s = "x=";
  qor::text::addInt(s, -42);
  qor::text::addInt(s, 7);
  EXPECT_EQ(s, "x=-427");
}

TEST(IntText, NarrowerIntegerTypesUseTheIntText) {
  EXPECT_EQ(toString(5), "5");
  EXPECT_EQ(toString(-5), "-5");
  // 4000000000 is above the 32-bit signed maximum, so a conversion through int would show up as a
  // negative text.
  EXPECT_EQ(toString(4000000000u), "4000000000");
  EXPECT_EQ(toString(static_cast<short>(-300)), "-300");
  EXPECT_EQ(toString(-9000000000000000000LL), "-9000000000000000000");
}

TEST(IntText, OverloadsPickTheTextOfTheArgumentType) {
  EXPECT_EQ(toString(5.0), "5.0");  // the float text is visible beside the integer text
  EXPECT_EQ(toString(5.5f), "5.5");
  EXPECT_EQ(toString(std::int64_t{5}), "5");
  EXPECT_EQ(toString(5L), "5");
}

TEST(IntText, RandomValuesMatchToChars) {
  std::mt19937_64 rng(20261215);
  for (int i = 0; i < 1000000; ++i) {
    std::uint64_t bits = rng();
    // Spread the magnitudes over every digit count, not just the 19- and 20-digit ones.
    bits >>= rng() % 64;
    // Unsigned subtraction wraps modulo 2^64, so this negates without the overflow a signed
    // negation could meet.
    if (rng() & 1) bits = 0 - bits;
    const auto v = static_cast<std::int64_t>(bits);
    const std::string got = toString(v);
    const std::string want = viaToChars(v);
    // A plain comparison with a break reports the first mismatch only; an expectation in the loop
    // could print up to a million failures.
    if (got != want) {
      ADD_FAILURE() << "value " << v << ": got " << got << ", want " << want;
      break;
    }
  }
}

TEST(IntText, TablesHoldTheirDefinedEntries) {
  for (std::uint32_t n = 0; n < 100; ++n) {
    char two[2];
    qor::text::utoa2Digits(two, n);
    EXPECT_EQ(two[0], '0' + static_cast<int>(n / 10));
    EXPECT_EQ(two[1], '0' + static_cast<int>(n % 10));
    // The two-digit text counts, not the number: 0 stands for "00" and has two zeros, 40 has one,
    // 45 has none.
    const int zeros = n == 0 ? 2 : (n % 10 == 0 ? 1 : 0);
    EXPECT_EQ(qor::text::trailingZeros2Digits(n), zeros) << n;
  }
}

}  // namespace
