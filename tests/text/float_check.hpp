// The check every float test applies to one binary64: toChars and the string functions write
// the same text, it reads back with strtod to the same bits, its digits and decimal point
// position equal those of std::to_chars's shortest form, and its layout is the fixed or
// scientific form those digits call for. Returns "" when all hold, otherwise a message naming
// the input bits in hex. The passing path allocates nothing, so that ten million checks stay
// quick under AddressSanitizer too.
#pragma once

#include <bit>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "qor/text/formatfloat.hpp"

namespace qor::text::testing {

inline double fromBits(std::uint64_t bits) { return std::bit_cast<double>(bits); }
inline std::uint64_t toBits(double x) { return std::bit_cast<std::uint64_t>(x); }

inline constexpr std::uint64_t MaxSignificand = (std::uint64_t{1} << 52) - 1;

// The binary64 with the given biased exponent field and significand field, sign clear.
inline constexpr std::uint64_t pattern(std::uint64_t exponentField,
                                       std::uint64_t significandField) {
  return (exponentField << 52) | significandField;
}

// D x 10^E with the trailing zeros of D moved into E, so that equal values compare equal.
inline Decimal64 withoutTrailingZeros(Decimal64 v) {
  while (v.significand % 10 == 0) {
    v.significand /= 10;
    ++v.exponent;
  }
  return v;
}

// A decimal text taken apart: sign, significant digits without leading or trailing zeros
// (none for zero), and P, the decimal point position (digits before the point in plain form).
struct DecimalParts {
  bool ok = false;  // the text had the expected shape
  bool negative = false;
  int numDigits = 0;
  char digits[40] = {};
  int point = 0;

  std::string_view digitView() const { return {digits, static_cast<std::size_t>(numDigits)}; }
  bool operator==(const DecimalParts& o) const {
    return ok == o.ok && negative == o.negative && point == o.point && digitView() == o.digitView();
  }
};

// Parses "-?digits[.digits][e[+-]digits]", the shapes of both our text and std::to_chars's.
inline DecimalParts parseDecimal(std::string_view text) {
  DecimalParts parts;
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') {
    parts.negative = true;
    ++i;
  }
  int intDigits = 0;
  bool seenPoint = false;
  bool anyDigit = false;
  bool leading = true;  // still inside leading zeros
  int lastNonZero = 0;  // numDigits up to and including the last non-zero digit
  for (; i < text.size() && text[i] != 'e'; ++i) {
    const char c = text[i];
    if (c == '.') {
      if (seenPoint) return parts;
      seenPoint = true;
    } else if (c >= '0' && c <= '9') {
      anyDigit = true;
      if (leading && c == '0') {
        if (seenPoint) --intDigits;  // a zero between the point and the first digit
        continue;
      }
      leading = false;
      if (!seenPoint) ++intDigits;
      if (parts.numDigits == static_cast<int>(sizeof parts.digits)) return parts;
      parts.digits[parts.numDigits++] = c;
      if (c != '0') lastNonZero = parts.numDigits;
    } else {
      return parts;
    }
  }
  if (!anyDigit) return parts;
  int exponent = 0;
  if (i < text.size()) {  // at 'e'
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      negativeExponent = text[i] == '-';
      ++i;
    }
    if (i == text.size()) return parts;
    for (; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') return parts;
      exponent = exponent * 10 + (text[i] - '0');
    }
    if (negativeExponent) exponent = -exponent;
  }
  parts.numDigits = lastNonZero;
  parts.point = parts.numDigits == 0 ? 0 : intDigits + exponent;
  parts.ok = true;
  return parts;
}

// Writes the text laid out for the given digits and point position (appendDotZero
// set), the slow and obvious way, and returns its length.
inline int referenceLayout(const DecimalParts& parts, char* out) {
  int n = 0;
  const auto put = [&](char c) { out[n++] = c; };
  const auto putZeros = [&](int count) {
    for (int i = 0; i < count; ++i) put('0');
  };
  if (parts.negative) put('-');
  const int digits = parts.numDigits;
  const int p = parts.point;
  if (digits == 0) {
    put('0'), put('.'), put('0');
  } else if (p >= -6 && p <= 17) {
    if (p <= 0) {
      put('0'), put('.'), putZeros(-p);
      for (int i = 0; i < digits; ++i) put(parts.digits[i]);
    } else if (p < digits) {
      for (int i = 0; i < digits; ++i) {
        if (i == p) put('.');
        put(parts.digits[i]);
      }
    } else {
      for (int i = 0; i < digits; ++i) put(parts.digits[i]);
      putZeros(p - digits), put('.'), put('0');
    }
  } else {
    put(parts.digits[0]);
    if (digits > 1) put('.');
    for (int i = 1; i < digits; ++i) put(parts.digits[i]);
    const int exponent = p - 1;
    put('e'), put(exponent < 0 ? '-' : '+');
    char num[8];
    const int len = std::snprintf(num, sizeof num, "%d", exponent < 0 ? -exponent : exponent);
    for (int i = 0; i < len; ++i) put(num[i]);
  }
  return n;
}

inline std::string hexBits(std::uint64_t bits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%016" PRIx64, bits);
  return buf;
}

// Whether checkFloat reads the text back with strtod. The long run leaves it out for speed:
// std::to_chars's shortest digits read back by its own guarantee, and ours must equal them.
enum class ReadBack : bool { no, yes };

// The whole check of one value; "" when it passes.
inline std::string checkFloat(std::uint64_t bits, ReadBack readBack = ReadBack::yes) {
  const double x = std::bit_cast<double>(bits);
  char text[qor::text::FloatBufferSize];
  const int length = qor::text::writeFloatToBufferRoundtrip(text, x);
  const std::string_view textView(text, static_cast<std::size_t>(length));
  const auto fail = [&](std::string_view what) {
    return "input bits " + hexBits(bits) + ": text \"" + std::string(textView) +
           "\": " + std::string(what);
  };
  // toChars and the early-length form behind the string functions write the same text.
  char plain[qor::text::FloatBufferSize];
  const int plainLength = qor::text::toChars(plain, x, /*appendDotZero=*/true);
  if (std::string_view(plain, static_cast<std::size_t>(plainLength)) != textView) {
    return fail("toChars wrote \"" + std::string(plain, static_cast<std::size_t>(plainLength)) +
                "\"");
  }
  if (std::isnan(x)) return textView == "nan" ? "" : fail("want \"nan\"");
  if (std::isinf(x)) return textView == (x < 0 ? "-inf" : "inf") ? "" : fail("want \"inf\"");

  // 1. Reads back as the same bits.
  if (readBack == ReadBack::yes) {
    char* end = nullptr;
    const double back = std::strtod(text, &end);
    if (end != text + length) return fail("strtod did not read the whole text");
    if (std::bit_cast<std::uint64_t>(back) != bits) {
      return fail("reads back as " + hexBits(std::bit_cast<std::uint64_t>(back)));
    }
  }

  // 2. Same digits and decimal point position as std::to_chars's shortest form (scientific,
  //    since its plain form of a large integral value prints all of its exact digits).
  char ref[64];
  const auto r = std::to_chars(ref, ref + sizeof ref, x, std::chars_format::scientific);
  const std::string_view refView(ref, static_cast<std::size_t>(r.ptr - ref));
  const DecimalParts want = parseDecimal(refView);
  const DecimalParts got = parseDecimal(textView);
  if (!got.ok) return fail("not a decimal text");
  if (!(got == want)) {
    return fail("digits " + std::string(got.digitView()) + " P=" + std::to_string(got.point) +
                ", std::to_chars \"" + std::string(refView) + "\" has digits " +
                std::string(want.digitView()) + " P=" + std::to_string(want.point));
  }

  // 3. Laid out as the fixed or scientific form says for those digits.
  char layout[64];
  const int layoutLength = referenceLayout(want, layout);
  const std::string_view layoutView(layout, static_cast<std::size_t>(layoutLength));
  if (textView != layoutView) return fail("want layout \"" + std::string(layoutView) + "\"");
  return "";
}

// Runs checkFloat on every pattern of either sign: the messages of the failures, one per line,
// stopping after 20 so that a broken conversion does not flood the log; "" when all pass.
inline std::string checkAll(const std::vector<std::uint64_t>& patterns) {
  std::string messages;
  int failures = 0;
  for (const std::uint64_t bits : patterns) {
    for (const std::uint64_t sign : {std::uint64_t{0}, std::uint64_t{1} << 63}) {
      const std::string message = checkFloat(bits | sign);
      if (message.empty()) continue;
      messages += message + "\n";
      if (++failures == 20) return messages;
    }
  }
  return messages;
}

}  // namespace qor::text::testing
