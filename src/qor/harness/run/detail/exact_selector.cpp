// Percent-encoding of the exact selector.
#include "qor/harness/run/detail/exact_selector.hpp"

namespace qor::harness {

namespace {

bool unreserved(unsigned char byte) noexcept {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' || byte == '.' || byte == '~';
}

void appendEncoded(std::string& out, std::string_view name) {
  constexpr std::string_view HexDigits = "0123456789ABCDEF";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (unreserved(byte)) {
      out += c;
    } else {
      out += '%';
      out += HexDigits[byte >> 4];
      out += HexDigits[byte & 0xF];
    }
  }
}

}  // namespace

std::string exactSelector(std::string_view suiteName, std::string_view testName) {
  std::string selector;
  selector.reserve(3 * (suiteName.size() + testName.size()) + 2);
  appendEncoded(selector, suiteName);
  selector += "::";
  appendEncoded(selector, testName);
  return selector;
}

}  // namespace qor::harness
