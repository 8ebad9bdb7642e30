// Line-wise comparison of an expected text with an actual one; a line keeps its "\n", so a
// missing final line break shows as a difference of its own.
#include "text_difference.hpp"

#include <array>
#include <vector>

namespace qor::e2e {
namespace {

constexpr std::string_view AnyLineNumber = "@LINE@";

// Equal, or equal once each "@LINE@" of the expected line stands for a run of decimal digits:
// the line numbers of library sources, which no golden should pin.
bool sameLine(std::string_view expected, std::string_view actual) {
  for (;;) {
    const std::size_t wildcard = expected.find(AnyLineNumber);
    if (wildcard == std::string_view::npos) {
      return expected == actual;
    }
    if (actual.substr(0, wildcard) != expected.substr(0, wildcard)) {
      return false;
    }
    std::size_t digits = wildcard;
    while (digits < actual.size() && actual[digits] >= '0' && actual[digits] <= '9') {
      ++digits;
    }
    if (digits == wildcard) {
      return false;
    }
    expected.remove_prefix(wildcard + AnyLineNumber.size());
    actual.remove_prefix(digits);
  }
}

std::string lineOrEnd(const std::vector<std::string_view>& lines, std::size_t i) {
  return i < lines.size() ? visible(lines[i]) : "<end of text>";
}

}  // namespace

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return lines;
}

std::string visible(std::string_view text) {
  constexpr std::array<char, 16> Hex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                        '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  std::string shown = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\x1b') {
      shown += "\\e";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '"' || c == '\\') {
      shown += '\\';
      shown += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      shown += "\\x";
      shown += Hex[byte >> 4];
      shown += Hex[byte & 0xf];
    } else {
      shown += c;
    }
  }
  return shown + "\"";
}

std::string describeDifference(std::string_view expected, std::string_view actual) {
  const std::vector<std::string_view> want = linesOf(expected);
  const std::vector<std::string_view> got = linesOf(actual);
  std::size_t i = 0;
  while (i < want.size() && i < got.size() && sameLine(want[i], got[i])) {
    ++i;
  }
  if (i == want.size() && i == got.size()) {
    return {};
  }
  std::string text = "first difference at line " + std::to_string(i + 1) + " (expected " +
                     std::to_string(want.size()) + " lines, got " + std::to_string(got.size()) +
                     ")\n";
  if (i > 0) {
    text += "  after:    " + visible(want[i - 1]) + "\n";
  }
  text += "  expected: " + lineOrEnd(want, i) + "\n";
  text += "  actual:   " + lineOrEnd(got, i) + "\n";
  return text;
}

}  // namespace qor::e2e
