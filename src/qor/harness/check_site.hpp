// The fixed texts of a check, built at compile time from the source path, the line and the
// expression as written: the failure message "<path>(<line>, <column>): Check failed: <text>"
// and the text of each operand with whether it is a number literal. Nothing here runs at run
// time unless a caller asks for it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qor/text/digitsutils.hpp"

namespace qor::harness {

enum class Comparison : std::uint8_t { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

// The column (from 0) of the first byte of a check's expression: checks are written two columns
// in, as clang-format lays out a test body, behind the eight characters of "QOR_CHK(". The
// message's column is this plus the comparison operator's offset in the expression.
inline constexpr std::int64_t CheckExpressionColumn = 10;

// Where the comparison operator at the expression's top level lies.
struct ComparisonSplit {
  bool found = false;
  Comparison comparison = Comparison::Equal;
  std::size_t operatorOffset = 0;
  std::size_t operatorLength = 0;
};

namespace check_site_detail {

constexpr bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool isWordChar(char c) noexcept {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// The offset of the quote that closes the literal opened at `open`, escapes skipped.
constexpr std::size_t closingQuote(std::string_view text, std::size_t open) noexcept {
  const char quote = text[open];
  std::size_t i = open + 1;
  while (i < text.size() && text[i] != quote) {
    i += text[i] == '\\' ? 2 : 1;
  }
  return i;
}

constexpr std::string_view trimmed(std::string_view text) noexcept {
  while (!text.empty() && text.front() == ' ') {
    text.remove_prefix(1);
  }
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace check_site_detail

// The first comparison operator outside parentheses, brackets, braces and quotes. Shifts,
// "->" and "<=>" are not comparisons.
constexpr ComparisonSplit findTopLevelComparison(std::string_view expression) noexcept {
  using check_site_detail::closingQuote;
  using check_site_detail::isWordChar;
  int depth = 0;
  std::size_t i = 0;
  while (i < expression.size()) {
    const char c = expression[i];
    const char next = i + 1 < expression.size() ? expression[i + 1] : '\0';
    const char afterNext = i + 2 < expression.size() ? expression[i + 2] : '\0';
    // A quote behind a digit or letter is a digit separator, not a literal.
    const bool opensLiteral = (c == '"' || c == '\'') && (i == 0 || !isWordChar(expression[i - 1]));
    if (opensLiteral) {
      i = closingQuote(expression, i) + 1;
      continue;
    }
    if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      --depth;
    } else if (depth == 0) {
      if ((c == '<' && next == '<') || (c == '>' && next == '>') || (c == '-' && next == '>')) {
        i += 2;
        continue;
      }
      if (c == '<' && next == '=' && afterNext == '>') {
        i += 3;
        continue;
      }
      if (c == '=' && next == '=') {
        return {true, Comparison::Equal, i, 2};
      }
      if (c == '!' && next == '=') {
        return {true, Comparison::NotEqual, i, 2};
      }
      if (c == '<' && next == '=') {
        return {true, Comparison::LessEqual, i, 2};
      }
      if (c == '>' && next == '=') {
        return {true, Comparison::GreaterEqual, i, 2};
      }
      if (c == '<') {
        return {true, Comparison::Less, i, 1};
      }
      if (c == '>') {
        return {true, Comparison::Greater, i, 1};
      }
    }
    ++i;
  }
  return {};
}

// An optionally signed decimal integer or floating literal, such as 45, -45.0, .5 or 1e-9,
// with an optional type suffix.
constexpr bool isNumberLiteral(std::string_view text) noexcept {
  using check_site_detail::isDigit;
  std::size_t i = 0;
  std::size_t digits = 0;
  const auto skipDigits = [&] {
    std::size_t count = 0;
    while (i < text.size() && isDigit(text[i])) {
      ++i;
      ++count;
    }
    return count;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    ++i;
  }
  digits += skipDigits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    digits += skipDigits();
  }
  if (digits == 0) {
    return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      ++i;
    }
    if (skipDigits() == 0) {
      return false;
    }
  }
  while (i < text.size() && std::string_view("fFlLuU").find(text[i]) != std::string_view::npos) {
    ++i;
  }
  return i == text.size();
}

// One operand's text within the expression, spaces around it dropped.
struct OperandText {
  std::size_t offset = 0;
  std::size_t length = 0;
  bool isNumberLiteral = false;
};

template <std::size_t Capacity>
struct CheckSite {
  std::array<char, Capacity> text{};
  std::size_t messageLength = 0;
  std::size_t expressionOffset = 0;
  ComparisonSplit split;
  OperandText left;
  OperandText right;

  constexpr std::string_view message() const noexcept { return {text.data(), messageLength}; }
  constexpr std::string_view expression() const noexcept {
    return message().substr(expressionOffset);
  }
  constexpr std::string_view leftText() const noexcept {
    return expression().substr(left.offset, left.length);
  }
  constexpr std::string_view rightText() const noexcept {
    return expression().substr(right.offset, right.length);
  }
};

namespace check_site_detail {

// Room for "(", two 64-bit decimals, ", " and "): Check failed: " beside the two texts.
inline constexpr std::size_t FixedTextCapacity = 64;

template <std::size_t Capacity>
class SiteTextWriter {
 public:
  explicit constexpr SiteTextWriter(CheckSite<Capacity>& site) noexcept : site_(site) {}
  constexpr void append(std::string_view piece) noexcept {
    for (const char c : piece) {
      site_.text[site_.messageLength++] = c;
    }
  }
  constexpr void appendDecimal(std::int64_t value) noexcept {
    char* const start = site_.text.data() + site_.messageLength;
    site_.messageLength += static_cast<std::size_t>(qor::text::writeInt(start, value) - start);
  }

 private:
  CheckSite<Capacity>& site_;
};

constexpr OperandText operandText(std::string_view expression, std::size_t begin,
                                  std::size_t end) noexcept {
  const std::string_view raw = expression.substr(begin, end - begin);
  const std::string_view text = trimmed(raw);
  const std::size_t leadingSpaces = text.empty() ? 0 : raw.find_first_not_of(' ');
  return {begin + leadingSpaces, text.size(), isNumberLiteral(text)};
}

}  // namespace check_site_detail

// The site of a check in `Capacity` bytes of text; a site that does not fit is not `found`.
template <std::size_t Capacity>
constexpr CheckSite<Capacity> buildCheckSite(std::string_view file, std::int64_t line,
                                             std::string_view expression) noexcept {
  CheckSite<Capacity> site{};
  if (file.size() + expression.size() + check_site_detail::FixedTextCapacity > Capacity) {
    return site;
  }
  site.split = findTopLevelComparison(expression);
  check_site_detail::SiteTextWriter writer(site);
  writer.append(file);
  writer.append("(");
  writer.appendDecimal(line);
  writer.append(", ");
  writer.appendDecimal(CheckExpressionColumn +
                       static_cast<std::int64_t>(site.split.operatorOffset));
  writer.append("): Check failed: ");
  site.expressionOffset = site.messageLength;
  writer.append(expression);
  const std::size_t rightBegin = site.split.operatorOffset + site.split.operatorLength;
  site.left = check_site_detail::operandText(expression, 0, site.split.operatorOffset);
  site.right = check_site_detail::operandText(expression, rightBegin, expression.size());
  return site;
}

// The site of a check from the literals __FILE__ and #expression, sized to fit them.
template <std::size_t FileSize, std::size_t ExpressionSize>
constexpr auto makeCheckSite(const char (&file)[FileSize], std::int64_t line,
                             const char (&expression)[ExpressionSize]) noexcept {
  return buildCheckSite<FileSize + ExpressionSize + check_site_detail::FixedTextCapacity>(
      std::string_view(file, FileSize - 1), line, std::string_view(expression, ExpressionSize - 1));
}

}  // namespace qor::harness
