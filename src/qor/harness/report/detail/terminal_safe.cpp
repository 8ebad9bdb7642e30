// Control characters escaped for a terminal, in one pass that leaves text without them untouched.
#include "qor/harness/report/detail/terminal_safe.hpp"

#include <cstddef>

#include "qor/text/utf8.hpp"

namespace qor::harness {

namespace {

constexpr std::string_view HexDigits = "0123456789ABCDEF";

// The character at the start of text: its length in bytes, and whether it is a control.
struct Character {
  std::size_t length = 1;
  bool control = false;
};

Character characterAt(std::string_view text) noexcept {
  const auto byte = static_cast<unsigned char>(text[0]);
  if (byte < 0x80) {
    return {1, (byte < 0x20 && byte != '\t') || byte == 0x7F};
  }
  const std::size_t length = text::wellFormedUtf8Length(text);
  if (length == 0) {
    return {1, byte <= 0x9F};  // a stray byte, which an 8-bit terminal reads as a C1 control
  }
  // U+0080 to U+009F are C2 80 to C2 9F.
  return {length, byte == 0xC2 && static_cast<unsigned char>(text[1]) <= 0x9F};
}

}  // namespace

std::string_view terminalSafe(std::string_view text, std::string& escaped) {
  // Most text holds no control: it goes out as it is, without a copy.
  std::size_t i = 0;
  while (i < text.size()) {
    const Character character = characterAt(text.substr(i));
    if (character.control) {
      break;
    }
    i += character.length;
  }
  if (i == text.size()) {
    return text;
  }
  escaped.assign(text.substr(0, i));
  while (i < text.size()) {
    const Character character = characterAt(text.substr(i));
    if (!character.control) {
      escaped.append(text.substr(i, character.length));
    } else {
      for (std::size_t k = 0; k < character.length; ++k) {
        const auto byte = static_cast<unsigned char>(text[i + k]);
        escaped += "\\x";
        escaped += HexDigits[byte >> 4];
        escaped += HexDigits[byte & 0xF];
      }
    }
    i += character.length;
  }
  return escaped;
}

}  // namespace qor::harness
