// Terminal styling for the console report: ECMA-48 SGR sequences ("\e[<code>m") written to a
// stream one sequence per write, and whether a stream is a terminal. A failed write raises
// IOError; nothing here buffers or flushes on its own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace qor::harness {

// SGR style values; each is written as the SGR code of the same number.
enum class Style : std::uint8_t {
  Bright = 1,
  Dim = 2,
  Italic = 3,
  Underscore = 4,
  Blink = 5,
  BlinkRapid = 6,
  Reverse = 7,
  Hidden = 8,
  Strikethrough = 9,
};

// A set of styles; setStyle writes its members in ascending order of value.
class StyleSet {
 public:
  constexpr StyleSet(std::initializer_list<Style> styles) noexcept {
    for (const Style style : styles) {
      bits_ = static_cast<std::uint16_t>(bits_ | bitOf(style));
    }
  }
  constexpr bool contains(Style style) const noexcept { return (bits_ & bitOf(style)) != 0; }

 private:
  static constexpr std::uint16_t bitOf(Style style) noexcept {
    return static_cast<std::uint16_t>(1U << static_cast<unsigned>(style));
  }
  std::uint16_t bits_ = 0;
};

// SGR foreground colour codes in their normal form; bright adds 60.
enum class ForegroundColor : std::uint8_t {
  Black = 30,
  Red = 31,
  Green = 32,
  Yellow = 33,
  Blue = 34,
  Magenta = 35,
  Cyan = 36,
  White = 37,
};

// "\e[" + the code in decimal + "m".
std::string ansiStyleCode(std::int64_t code);
// Writes ansiStyleCode of each member, ascending; stops at the first failed write.
void setStyle(std::FILE* stream, StyleSet styles);
// Writes ansiStyleCode of the colour's code, raised by 60 when bright.
void setForegroundColor(std::FILE* stream, ForegroundColor color, bool bright = false);
// Writes "\e[0m".
void resetAttributes(std::FILE* stream);
// Whether the stream's descriptor refers to a terminal; a file or pipe gives false.
bool isatty(std::FILE* stream);

}  // namespace qor::harness
