// The value texts of check operands, written into the operand line's string.
#include "qor/harness/check/operand_text.hpp"

#include <cstddef>
#include <sstream>
#include <string>

#include "qor/text/digitsutils.hpp"
#include "qor/text/formatfloat.hpp"

namespace qor::harness {

namespace {

// Pointers print in lower case; escapes in upper case, as in \x1B.
constexpr std::string_view HexDigits = "0123456789abcdef";
constexpr std::string_view EscapeHexDigits = "0123456789ABCDEF";

void appendHexByte(std::string& out, unsigned char byte) {
  out += "\\x";
  out += EscapeHexDigits[byte >> 4];
  out += EscapeHexDigits[byte & 0xF];
}

// The length of the valid UTF-8 sequence that starts at bytes[i], or 0 when none does.
std::size_t utf8SequenceLength(std::string_view bytes, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > bytes.size()) {
    return 0;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      return 0;
    }
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and code points past U+10FFFF are not valid UTF-8.
  const char32_t smallest = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0x80;
  if (code < smallest || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
    return 0;
  }
  return length;
}

// Escapes one ASCII byte for a quoted text; returns false for bytes written as they are.
bool appendEscaped(std::string& out, unsigned char byte, char quote) {
  if (byte == static_cast<unsigned char>(quote) || byte == '\\') {
    out += '\\';
    out += static_cast<char>(byte);
  } else if (byte == '\n') {
    out += "\\n";
  } else if (byte == '\t') {
    out += "\\t";
  } else if (byte < 0x20 || byte == 0x7F) {
    appendHexByte(out, byte);
  } else {
    return false;
  }
  return true;
}

void appendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

void ValueText::plain(std::string_view text) { static_cast<std::string*>(target_)->append(text); }

void ValueText::quoted(std::string_view bytes) {
  std::string& out = *static_cast<std::string*>(target_);
  out += '"';
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80) {
      if (!appendEscaped(out, byte, '"')) {
        out += static_cast<char>(byte);
      }
      ++i;
      continue;
    }
    const std::size_t length = utf8SequenceLength(bytes, i);
    if (length == 0) {
      appendHexByte(out, byte);
      ++i;
    } else {
      out.append(bytes.substr(i, length));
      i += length;
    }
  }
  out += '"';
}

void ValueText::signedInteger(std::int64_t value) {
  text::addInt(*static_cast<std::string*>(target_), value);
}

void ValueText::unsignedInteger(std::uint64_t value) {
  text::addIntImpl(*static_cast<std::string*>(target_), value);
}

void ValueText::floating(double value) {
  text::addFloat(*static_cast<std::string*>(target_), value);
}

void ValueText::boolean(bool value) { plain(value ? "true" : "false"); }

void ValueText::byteCharacter(unsigned char byte) {
  std::string& out = *static_cast<std::string*>(target_);
  out += '\'';
  if (byte >= 0x80) {
    appendHexByte(out, byte);
  } else if (!appendEscaped(out, byte, '\'')) {
    out += static_cast<char>(byte);
  }
  out += '\'';
}

void ValueText::character(char32_t code) {
  std::string& out = *static_cast<std::string*>(target_);
  out += '\'';
  if (code < 0x80) {
    if (!appendEscaped(out, static_cast<unsigned char>(code), '\'')) {
      out += static_cast<char>(code);
    }
  } else if (code <= 0xFF && code >= 0x80 && code < 0xA0) {
    appendHexByte(out, static_cast<unsigned char>(code));
  } else if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
    out += "\\x{";
    std::string digits;
    for (char32_t rest = code; rest != 0; rest >>= 4) {
      digits.insert(digits.begin(), EscapeHexDigits[rest & 0xF]);
    }
    out += digits;
    out += '}';
  } else {
    appendUtf8(out, code);
  }
  out += '\'';
}

void ValueText::pointer(const void* address) {
  std::string& out = *static_cast<std::string*>(target_);
  out += "0x";
  auto bits = reinterpret_cast<std::uintptr_t>(address);
  char digits[2 * sizeof(bits)];
  std::size_t count = 0;
  do {
    digits[count++] = HexDigits[bits & 0xF];
    bits >>= 4;
  } while (bits != 0);
  while (count > 0) {
    out += digits[--count];
  }
}

void ValueText::streamed(void (*write)(std::ostream&, const void*), const void* value) {
  std::ostringstream stream;
  write(stream, value);
  static_cast<std::string*>(target_)->append(stream.str());
}

}  // namespace qor::harness
