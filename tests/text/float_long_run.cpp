// The long exactness run of the float text, opt-in and never run by CTest or CI: N seeded random
// bit patterns (default 10^9). Every one goes through toDecimal64 and through the exact Dragonbox
// algorithm, whose values must be equal, and through toChars and toCharsEarlyLength, whose texts
// must be the exact value's laid out by formatDigits (toChars takes its own way from the product
// to the digits); every textEvery-th one (default 8; 1 checks them all) also gets the test
// suite's text check without the strtod read-back (std::to_chars's shortest digits read back by
// its own guarantee, and ours must equal them, laid out as the layout says).
// Usage: text_long_run [count] [seed] [textEvery]; prints progress, counts, failures, seconds.
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

#include "float_check.hpp"
#include "qor/text/detail/dragonbox_exact.hpp"
#include "qor/text/dragonbox.hpp"

namespace {

using qor::text::testing::withoutTrailingZeros;

// The exact algorithm's form of a finite non-zero pattern; integers below 2^53 come out whole.
qor::text::Decimal64 exactForm(std::uint64_t field, std::uint64_t significand) {
  const int e = field == 0 ? -1074 : static_cast<int>(field) - 1075;
  const std::uint64_t c = field == 0 ? significand : significand | (std::uint64_t{1} << 52);
  if (e <= 0 && e >= -52 && (c & ((std::uint64_t{1} << -e) - 1)) == 0) return {c >> -e, 0};
  using namespace qor::text::dragonbox_detail;
  return significand == 0 && field > 1 ? exactShorterInterval(e) : exactNormalInterval(c, e);
}

// "" when toDecimal64 gives the value the exact algorithm gives for a finite non-zero pattern,
// and toChars and toCharsEarlyLength write that value's text.
std::string checkAgainstExact(std::uint64_t bits) {
  const std::uint64_t field = (bits >> 52) & 0x7ff;
  const std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
  if (field == 0x7ff || (field == 0 && significand == 0)) return "";
  const auto want = withoutTrailingZeros(exactForm(field, significand));
  const auto got = withoutTrailingZeros(qor::text::toDecimal64(significand, field));
  if (got.significand != want.significand || got.exponent != want.exponent) {
    return "input bits " + qor::text::testing::hexBits(bits) + ": " +
           std::to_string(got.significand) + "e" + std::to_string(got.exponent) + ", exact " +
           std::to_string(want.significand) + "e" + std::to_string(want.exponent);
  }
  char text[qor::text::FloatBufferSize];
  char wantText[qor::text::FloatBufferSize];
  const int length = qor::text::toChars(text, std::bit_cast<double>(bits), true);
  const int sign = static_cast<int>(bits >> 63);
  wantText[0] = '-';
  const int wantLength =
      qor::text::formatDigits(wantText, sign, want.significand, want.exponent, true);
  const std::string_view textView(text, static_cast<std::size_t>(length));
  if (textView != std::string_view(wantText, static_cast<std::size_t>(wantLength))) {
    return "input bits " + qor::text::testing::hexBits(bits) + ": text " + std::string(textView) +
           ", exact value's " + std::string(wantText, static_cast<std::size_t>(wantLength));
  }
  char early[qor::text::FloatBufferSize];
  const int earlyLength = qor::text::toCharsEarlyLength(early, std::bit_cast<double>(bits), true);
  if (textView != std::string_view(early, static_cast<std::size_t>(earlyLength))) {
    return "input bits " + qor::text::testing::hexBits(bits) + ": text " + std::string(textView) +
           ", toCharsEarlyLength's " + std::string(early, static_cast<std::size_t>(earlyLength));
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 0) : 1000000000u;
  const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 0) : 0x10e9;
  const std::uint64_t textEvery = argc > 3 ? std::strtoull(argv[3], nullptr, 0) : 8;
  std::mt19937_64 rng(seed);
  const auto start = std::chrono::steady_clock::now();
  const auto seconds = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::uint64_t failures = 0;
  std::uint64_t textChecks = 0;
  const std::uint64_t progressStep = count >= 10 ? count / 10 : 1;
  for (std::uint64_t i = 1; i <= count; ++i) {
    const std::uint64_t bits = rng();
    std::string message = checkAgainstExact(bits);
    if (message.empty() && textEvery != 0 && i % textEvery == 0) {
      ++textChecks;
      message = qor::text::testing::checkFloat(bits, qor::text::testing::ReadBack::no);
    }
    if (!message.empty()) {
      std::printf("FAIL %s\n", message.c_str());
      if (++failures == 100) break;
    }
    if (i % progressStep == 0) {
      std::printf("%llu checked (%llu texts), %llu failures, %.1f s\n",
                  static_cast<unsigned long long>(i), static_cast<unsigned long long>(textChecks),
                  static_cast<unsigned long long>(failures), seconds());
      std::fflush(stdout);
    }
  }
  std::printf(
      "done: %llu values and their texts against the exact algorithm, %llu texts against "
      "std::to_chars, seed %llu, %llu failures, "
      "%.1f s\n",
      static_cast<unsigned long long>(count), static_cast<unsigned long long>(textChecks),
      static_cast<unsigned long long>(seed), static_cast<unsigned long long>(failures), seconds());
  return failures == 0 ? 0 : 1;
}
