// UTF-8 as the Unicode standard defines its well-formed sequences (table 3-7): the length of the
// sequence at the start of some bytes, and the encoding of a code point. One reader of UTF-8 for
// every text that must tell well-formed input from bytes to escape or replace.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qor::text {

// The length of the well-formed UTF-8 sequence at the start of bytes (1 for ASCII), or 0 when
// none starts there: a stray continuation byte, an overlong form, a surrogate, a code point past
// U+10FFFF, a sequence cut short. bytes must not be empty.
std::size_t wellFormedUtf8Length(std::string_view bytes) noexcept;

// Appends the UTF-8 encoding of a Unicode scalar value.
void appendUtf8(std::string& out, char32_t code);

// Whether code is a Unicode scalar value: at most U+10FFFF and no surrogate.
constexpr bool isScalarValue(char32_t code) noexcept {
  return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

}  // namespace qor::text
