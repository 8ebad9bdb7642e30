// The value texts of check operands, written into the operand line's string.
#include "qor/harness/check/operand_text.hpp"

#include <cfloat>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "qor/text/digitsutils.hpp"
#include "qor/text/formatfloat.hpp"
#include "qor/text/utf8.hpp"

namespace qor::harness {

namespace {

// Pointers and bytes print in lower case; escapes in upper case, as in \x1B.
constexpr std::string_view HexDigits = "0123456789abcdef";
constexpr std::string_view EscapeHexDigits = "0123456789ABCDEF";

void appendHexByte(std::string& out, unsigned char byte) {
  out += "\\x";
  out += EscapeHexDigits[byte >> 4];
  out += EscapeHexDigits[byte & 0xF];
}

// "\x{D800}": a code unit that is no Unicode scalar value.
void appendCodeEscape(std::string& out, char32_t code) {
  out += "\\x{";
  std::string digits;
  for (char32_t rest = code; rest != 0; rest >>= 4) {
    digits.insert(digits.begin(), EscapeHexDigits[rest & 0xF]);
  }
  out += digits.empty() ? "0" : digits;
  out += '}';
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

// A code point inside quotes: ASCII escaped as in a narrow text, C1 controls as \xNN, other
// scalar values in UTF-8, anything else as \x{N}.
void appendCodePoint(std::string& out, char32_t code, char quote) {
  if (code < 0x80) {
    if (!appendEscaped(out, static_cast<unsigned char>(code), quote)) {
      out += static_cast<char>(code);
    }
  } else if (code < 0xA0) {
    appendHexByte(out, static_cast<unsigned char>(code));
  } else if (!text::isScalarValue(code)) {
    appendCodeEscape(out, code);
  } else {
    text::appendUtf8(out, code);
  }
}

// The shortest of the texts printf makes with 1, 2, ... significant digits that reads back as
// the same value, up to `digits` (which always reads back).
template <class Value, class Read>
std::string shortestText(Value value, int digits, const char* format, Read read) {
  char text[64];
  for (int precision = 1; precision < digits; ++precision) {
    std::snprintf(text, sizeof text, format, precision, value);
    if (read(text) == value) {
      return text;
    }
  }
  std::snprintf(text, sizeof text, format, digits, value);
  return text;
}

}  // namespace

std::size_t ValueText::limit() const noexcept {
  return maxBytes_ > NoBound - start_ ? NoBound : start_ + maxBytes_;
}

template <class Next>
void ValueText::writeQuoted(Next next) {
  std::string& out = *target_;
  const std::size_t limit = this->limit();
  out += '"';
  for (;;) {
    const std::size_t before = out.size();
    if (!next(out)) {
      break;
    }
    // The closing quote must still fit.
    if (out.size() >= limit) {
      out.resize(before);
      out += "\"...";
      cut_ = true;
      return;
    }
  }
  out += '"';
}

void ValueText::plain(std::string_view text) { target_->append(text); }

void ValueText::made(std::string_view text) {
  std::string& out = *target_;
  const std::size_t limit = this->limit();
  const std::size_t room = out.size() < limit ? limit - out.size() : 0;
  if (text.size() <= room) {
    out.append(text);
    return;
  }
  // Cut before a byte that continues a UTF-8 sequence, so that no sequence is split.
  std::size_t length = room;
  while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
    --length;
  }
  out.append(text.substr(0, length));
  out += "...";
  cut_ = true;
}

void ValueText::quoted(std::string_view bytes) {
  std::size_t i = 0;
  writeQuoted([&](std::string& out) {
    if (i == bytes.size()) {
      return false;
    }
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80) {
      if (!appendEscaped(out, byte, '"')) {
        out += static_cast<char>(byte);
      }
      ++i;
      return true;
    }
    const std::size_t length = text::wellFormedUtf8Length(bytes.substr(i));
    if (length == 0) {
      appendHexByte(out, byte);
      ++i;
    } else {
      out.append(bytes.substr(i, length));
      i += length;
    }
    return true;
  });
}

void ValueText::quotedCString(const char* text) { quoted({text, ::strnlen(text, readBound())}); }

void ValueText::quotedUnits(const char16_t* units, std::size_t count) {
  std::size_t i = 0;
  writeQuoted([&](std::string& out) {
    if (i == count) {
      return false;
    }
    char32_t code = units[i];
    // A high surrogate followed by a low one is one code point.
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    ++i;
    appendCodePoint(out, code, '"');
    return true;
  });
}

void ValueText::quotedUnits(const char32_t* units, std::size_t count) {
  std::size_t i = 0;
  writeQuoted([&](std::string& out) {
    if (i == count) {
      return false;
    }
    appendCodePoint(out, units[i++], '"');
    return true;
  });
}

void ValueText::signedInteger(std::int64_t value) { text::addInt(*target_, value); }

void ValueText::unsignedInteger(std::uint64_t value) { text::addIntImpl(*target_, value); }

void ValueText::signedInteger128(Int128 value) { text::addInt128(*target_, value); }

void ValueText::unsignedInteger128(UnsignedInt128 value) {
  text::addUnsignedInt128(*target_, value);
}

void ValueText::floating(double value) { text::addFloat(*target_, value); }

void ValueText::floating32(float value) {
  // The shortest decimal that reads back as the float, laid out as the double it names is:
  // no shorter decimal names that double.
  const std::string shortest = shortestText(
      static_cast<double>(value), FLT_DECIMAL_DIG, "%.*g",
      [](const char* text) { return static_cast<double>(std::strtof(text, nullptr)); });
  text::addFloat(*target_, std::strtod(shortest.c_str(), nullptr));
}

void ValueText::floatingLong(long double value) {
  std::string shortest = shortestText(value, LDBL_DECIMAL_DIG, "%.*Lg",
                                      [](const char* text) { return std::strtold(text, nullptr); });
  // As the double text does: an integral value keeps ".0".
  if (shortest.find_first_of(".einn") == std::string::npos) {
    shortest += ".0";
  }
  *target_ += shortest;
}

void ValueText::boolean(bool value) { plain(value ? "true" : "false"); }

void ValueText::byteCharacter(unsigned char byte) {
  std::string& out = *target_;
  out += '\'';
  if (byte >= 0x80) {
    appendHexByte(out, byte);
  } else if (!appendEscaped(out, byte, '\'')) {
    out += static_cast<char>(byte);
  }
  out += '\'';
}

void ValueText::character(char32_t code) {
  std::string& out = *target_;
  out += '\'';
  appendCodePoint(out, code, '\'');
  out += '\'';
}

void ValueText::byte(unsigned char value) {
  std::string& out = *target_;
  out += "0x";
  out += HexDigits[value >> 4];
  out += HexDigits[value & 0xF];
}

void ValueText::pointer(const void* address) {
  std::string& out = *target_;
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

void ValueText::memberPointer(const void* bytes, std::size_t size, bool function) {
  // The Itanium C++ ABI's member pointers, which GCC and Clang use on x86-64: a data member's
  // is its offset; a member function's is {address, this adjustment}, with the address odd for a
  // virtual function, then 1 + the offset of its slot in the vtable.
  std::string& out = *target_;
  if (!function && size == sizeof(std::ptrdiff_t)) {
    std::ptrdiff_t offset = 0;
    std::memcpy(&offset, bytes, sizeof offset);
    out += "member at offset ";
    text::addInt(out, static_cast<std::int64_t>(offset));
    return;
  }
  struct FunctionMember {
    std::uintptr_t address;
    std::ptrdiff_t adjustment;
  };
  if (!function || size != sizeof(FunctionMember)) {
    out += function ? "member function" : "member";
    return;
  }
  FunctionMember member{};
  std::memcpy(&member, bytes, sizeof member);
  if ((member.address & 1U) != 0) {
    out += "virtual member function in slot ";
    text::addInt(out, static_cast<std::int64_t>((member.address - 1) / sizeof(void*)));
  } else {
    out += "member function at ";
    pointer(reinterpret_cast<const void*>(member.address));
  }
  if (member.adjustment != 0) {
    out += member.adjustment > 0 ? " (this + " : " (this - ";
    const std::int64_t adjustment = member.adjustment;
    text::addInt(out, adjustment > 0 ? adjustment : -adjustment);
    out += ')';
  }
}

void ValueText::streamed(void (*write)(std::ostream&, const void*), const void* value) {
  std::ostringstream stream;
  write(stream, value);
  made(stream.view());
}

void ValueText::unshowable(std::size_t size) {
  *target_ += "{?} (";
  text::addInt(*target_, static_cast<std::int64_t>(size));
  *target_ += size == 1 ? " byte)" : " bytes)";
}

}  // namespace qor::harness
