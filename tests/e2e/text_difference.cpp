// Line-wise comparison of an expected text with an actual one; a line keeps its "\n", so a
// missing final line break shows as a difference of its own.
#include "text_difference.hpp"

#include <algorithm>
#include <array>
#include <regex>
#include <vector>

namespace qor::e2e {
namespace {

constexpr std::string_view AnyLineNumber = "@LINE@";
constexpr std::string_view AnySeconds = "@SECONDS@";

std::size_t digitsFrom(std::string_view text, std::size_t at) {
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    ++at;
  }
  return at;
}

// Where the run that a wildcard stands for ends in `actual`, from `at`; npos when there is none:
// a run of decimal digits for "@LINE@", digits, "." and three digits for "@SECONDS@".
std::size_t wildcardEnd(std::string_view wildcard, std::string_view actual, std::size_t at) {
  const std::size_t whole = digitsFrom(actual, at);
  if (whole == at) {
    return std::string_view::npos;
  }
  if (wildcard == AnyLineNumber) {
    return whole;
  }
  if (whole >= actual.size() || actual[whole] != '.' ||
      digitsFrom(actual, whole + 1) != whole + 4) {
    return std::string_view::npos;
  }
  return whole + 4;
}

// Equal, or equal once each "@LINE@" of the expected line stands for a run of decimal digits
// (the line numbers of library sources, which no golden should pin) and each "@SECONDS@" for a
// time to the millisecond, "0.031" (the times a report shows, which no run repeats).
bool sameLine(std::string_view expected, std::string_view actual) {
  for (;;) {
    const std::size_t line = expected.find(AnyLineNumber);
    const std::size_t seconds = expected.find(AnySeconds);
    const std::size_t wildcard = std::min(line, seconds);
    if (wildcard == std::string_view::npos) {
      return expected == actual;
    }
    if (actual.substr(0, wildcard) != expected.substr(0, wildcard)) {
      return false;
    }
    const std::string_view kind = wildcard == line ? AnyLineNumber : AnySeconds;
    const std::size_t end = wildcardEnd(kind, actual, wildcard);
    if (end == std::string_view::npos) {
      return false;
    }
    expected.remove_prefix(wildcard + kind.size());
    actual.remove_prefix(end);
  }
}

std::string lineOrEnd(const std::vector<std::string_view>& lines, std::size_t i) {
  return i < lines.size() ? visible(lines[i]) : "<end of text>";
}

}  // namespace

std::string timesAsWildcards(std::string_view text) {
  static const std::regex Time("[0-9]+\\.[0-9]{3} s");
  return std::regex_replace(std::string(text), Time, std::string(AnySeconds) + " s");
}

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
