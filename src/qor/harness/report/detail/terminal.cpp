// SGR sequences for the console report, each built whole and written as one piece through the
// runtime's checked write, so a failing stream raises IOError out of the styling call.
#include "qor/harness/report/detail/terminal.hpp"

#include <unistd.h>

#include "qor/runtime/checked_write.hpp"
#include "qor/runtime/frames.hpp"
#include "qor/text/digitsutils.hpp"

namespace qor::harness {

namespace {
constexpr int FirstStyleValue = 1;
constexpr int LastStyleValue = 9;
// Bright foreground colours are the normal codes moved from 30..37 to 90..97.
constexpr std::int64_t BrightColorOffset = 60;
constexpr std::string_view ResetSequence = "\x1b[0m";
}  // namespace

std::string ansiStyleCode(std::int64_t code) {
  QOR_FRAME();
  std::string sequence = "\x1b[";
  QOR_AT(text::addInt(sequence, code));
  sequence += 'm';
  return sequence;
}

void setStyle(std::FILE* stream, StyleSet styles) {
  QOR_FRAME();
  for (int value = FirstStyleValue; value <= LastStyleValue; ++value) {
    if (styles.contains(static_cast<Style>(value))) {
      QOR_AT(runtime::write(stream, ansiStyleCode(value)));
    }
  }
}

void setForegroundColor(std::FILE* stream, ForegroundColor color, bool bright) {
  QOR_FRAME();
  std::int64_t code = static_cast<std::int64_t>(color);
  if (bright) {
    code += BrightColorOffset;
  }
  QOR_AT(runtime::write(stream, ansiStyleCode(code)));
}

void resetAttributes(std::FILE* stream) {
  QOR_FRAME();
  QOR_AT(runtime::write(stream, ResetSequence));
}

bool isatty(std::FILE* stream) {
  QOR_FRAME();
  return ::isatty(::fileno(stream)) != 0;
}

}  // namespace qor::harness
