// The check every float test applies to one binary64: its text reads back with strtod to the
// same bits, its digits and decimal point position equal those of std::to_chars's shortest form,
// and its layout is the one Part 4.1 prescribes for those digits. Returns "" when all hold,
// otherwise a message naming the input bits in hex.
#pragma once

#include <bit>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/formatfloat.hpp"

namespace qor::text::testing {

// A decimal text taken apart: sign, significant digits without leading or trailing zeros
// (empty for zero), and P, the decimal point position (digits before the point in plain form).
struct DecimalParts {
  bool negative = false;
  std::string digits;
  int point = 0;
  bool ok = false;  // the text had the expected shape

  bool operator==(const DecimalParts&) const = default;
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
  for (; i < text.size() && text[i] != 'e'; ++i) {
    const char c = text[i];
    if (c == '.') {
      if (seenPoint) return parts;
      seenPoint = true;
    } else if (c >= '0' && c <= '9') {
      anyDigit = true;
      if (!seenPoint) ++intDigits;
      parts.digits.push_back(c);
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
  std::size_t lead = 0;
  while (lead < parts.digits.size() && parts.digits[lead] == '0') ++lead;
  parts.digits.erase(0, lead);
  intDigits -= static_cast<int>(lead);
  while (!parts.digits.empty() && parts.digits.back() == '0') parts.digits.pop_back();
  parts.point = parts.digits.empty() ? 0 : intDigits + exponent;
  parts.ok = true;
  return parts;
}

// The text Part 4.1 lays out for the given digits and point position (appendDotZero set),
// written the slow and obvious way.
inline std::string referenceLayout(const DecimalParts& parts) {
  std::string out = parts.negative ? "-" : "";
  const std::string& d = parts.digits;
  const int n = static_cast<int>(d.size());
  const int p = parts.point;
  if (n == 0) return out + "0.0";
  if (p >= -6 && p <= 17) {
    if (p <= 0) return out + "0." + std::string(static_cast<std::size_t>(-p), '0') + d;
    if (p < n)
      return out + d.substr(0, static_cast<std::size_t>(p)) + "." +
             d.substr(static_cast<std::size_t>(p));
    return out + d + std::string(static_cast<std::size_t>(p - n), '0') + ".0";
  }
  out += d[0];
  if (n > 1) out += "." + d.substr(1);
  const int exponent = p - 1;
  out += exponent < 0 ? "e-" : "e+";
  out += std::to_string(exponent < 0 ? -exponent : exponent);
  return out;
}

inline std::string hexBits(std::uint64_t bits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%016" PRIx64, bits);
  return buf;
}

// The whole check of one value; "" when it passes.
inline std::string checkFloat(std::uint64_t bits) {
  const double x = std::bit_cast<double>(bits);
  const std::string text = qor::text::toString(x);
  const auto fail = [&](std::string_view what) {
    return "input bits " + hexBits(bits) + ": text \"" + text + "\": " + std::string(what);
  };
  if (std::isnan(x)) return text == "nan" ? "" : fail("want \"nan\"");
  if (std::isinf(x)) return text == (x < 0 ? "-inf" : "inf") ? "" : fail("want \"inf\"/\"-inf\"");

  // 1. Reads back as the same bits.
  char* end = nullptr;
  const double back = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return fail("strtod did not read the whole text");
  if (std::bit_cast<std::uint64_t>(back) != bits) {
    return fail("reads back as " + hexBits(std::bit_cast<std::uint64_t>(back)));
  }

  // 2. Same digits and decimal point position as std::to_chars's shortest form (scientific,
  //    since its plain form of a large integral value prints all of its exact digits).
  char ref[64];
  const auto r = std::to_chars(ref, ref + sizeof ref, x, std::chars_format::scientific);
  const std::string refText(ref, r.ptr);
  const DecimalParts want = parseDecimal(refText);
  const DecimalParts got = parseDecimal(text);
  if (!got.ok) return fail("not a decimal text");
  if (!(got == want)) {
    return fail("digits " + got.digits + " P=" + std::to_string(got.point) + ", std::to_chars \"" +
                refText + "\" has digits " + want.digits + " P=" + std::to_string(want.point));
  }

  // 3. Laid out as Part 4.1 says for those digits.
  const std::string layout = referenceLayout(want);
  if (text != layout) return fail("want layout \"" + layout + "\"");
  return "";
}

}  // namespace qor::text::testing
