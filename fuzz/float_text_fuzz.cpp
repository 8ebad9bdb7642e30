// Fuzzes the float text: the input's first eight bytes (zero-padded) are the bits of a double.
// Its text must read back through strtod to the same bits, carry the digits and decimal point
// position of std::to_chars's shortest form, and follow the fixed/scientific layout; toString,
// addFloat and toChars (with and without ".0") must all give that same text.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "qor/text/dragonbox.hpp"
#include "qor/text/formatfloat.hpp"
#include "text/float_check.hpp"

namespace {

using qor::fuzz::require;

// The text without ".0": integral fixed forms and zero lose their last two characters;
// every other text (fractions, exponent forms, "nan", "inf") stays as it is.
std::string_view withoutDotZero(std::string_view text) {
  const bool integralFixed = text.ends_with(".0") && text.find('e') == std::string_view::npos;
  return integralFixed ? text.substr(0, text.size() - 2) : text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, data, size < sizeof bits ? size : sizeof bits);
  const double x = std::bit_cast<double>(bits);

  // Round trip, shortest digits and layout, on the buffer form.
  const std::string problem = qor::text::testing::checkFloat(bits);
  require(problem.empty(), problem);

  const std::string text = qor::text::toString(x);
  require(text.size() <= 26, "text longer than 26 characters: " + text);

  char buffer[qor::text::FloatBufferSize];
  std::memset(buffer, '#', sizeof buffer);
  const int withDot = qor::text::toChars(buffer, x, true);
  require(std::string_view(buffer, static_cast<std::size_t>(withDot)) == text,
          "toChars(appendDotZero) differs from toString: " + text);

  std::memset(buffer, '#', sizeof buffer);
  const int withoutDot = qor::text::toChars(buffer, x, false);
  require(std::string_view(buffer, static_cast<std::size_t>(withoutDot)) == withoutDotZero(text),
          "toChars without \".0\" is not the text without \".0\": " + text);

  // addFloat appends behind what the string holds and touches nothing before it.
  std::string appended = "value=";
  qor::text::addFloat(appended, x);
  require(appended == "value=" + text, "addFloat gives " + appended + " for " + text);
  return 0;
}
