// Percent-encoding of the exact selector.
#include "qor/harness/run/detail/exact_selector.hpp"

#include <cstddef>

namespace qor::harness {

namespace {

// Builds a test's selector and compares one against a pair of names without building it. Both ways
// turn a name's bytes into EncodedByte values, so what exactSelector writes is what
// isExactSelectorOf accepts; a change to the set of plain bytes reaches both.
bool unreserved(unsigned char byte) noexcept {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' || byte == '.' || byte == '~';
}

// One byte of a name as the selector holds it: itself, or %XX.
class EncodedByte {
 public:
  explicit EncodedByte(char c) noexcept {
    constexpr std::string_view HexDigits = "0123456789ABCDEF";
    // Through unsigned char, since a negative char would shift to an index outside HexDigits. A
    // space, 0x20, gives digits 2 and 0, so "%20".
    const auto byte = static_cast<unsigned char>(c);
    if (unreserved(byte)) {
      text_[0] = c;
      size_ = 1;
    } else {
      text_[0] = '%';
      text_[1] = HexDigits[byte >> 4];
      text_[2] = HexDigits[byte & 0xF];
      size_ = 3;
    }
  }
  std::string_view view() const noexcept { return {text_, size_}; }

 private:
  char text_[3]{};
  std::size_t size_ = 0;
};

void appendEncoded(std::string& out, std::string_view name) {
  for (const char c : name) {
    out += EncodedByte(c).view();
  }
}

// Whether `selector` begins with the encoding of `name`; drops that beginning when it does.
bool takeEncoded(std::string_view& selector, std::string_view name) noexcept {
  for (const char c : name) {
    const EncodedByte encoded(c);
    // Hex digits must be upper case to match: "%3a" is refused where the encoding is "%3A".
    if (!selector.starts_with(encoded.view())) {
      return false;
    }
    selector.remove_prefix(encoded.view().size());
  }
  return true;
}

}  // namespace

std::string exactSelector(std::string_view suiteName, std::string_view testName) {
  std::string selector;
  // The longest case, three characters for each byte plus the separator, so the appends need no
  // further allocation.
  selector.reserve(3 * (suiteName.size() + testName.size()) + 2);
  appendEncoded(selector, suiteName);
  selector += "::";
  appendEncoded(selector, testName);
  return selector;
}

bool isExactSelectorOf(std::string_view selector, std::string_view suiteName,
                       std::string_view testName) noexcept {
  constexpr std::string_view Separator = "::";
  if (!takeEncoded(selector, suiteName) || !selector.starts_with(Separator)) {
    return false;
  }
  selector.remove_prefix(Separator.size());
  // Without the test for empty, a selector ending in "ab" would match a test named "a".
  return takeEncoded(selector, testName) && selector.empty();
}

}  // namespace qor::harness
