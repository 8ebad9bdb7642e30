// The fixed texts of a check, built at compile time from the source path, the measured position
// and the expression as written: where the expression splits into two compared operands, the
// failure message "<path>(<line>, <column>): Check failed: <text>", and the text of each operand
// with whether it is a number literal. Nothing here runs at run time unless a caller asks for it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qor/text/digitsutils.hpp"

namespace qor::harness {

enum class Comparison : std::uint8_t { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

// The splitter's answer. `isComparison` holds when the expression's top level has exactly one
// operator that binds as loosely as a comparison or looser, and that operator compares: then
// the text left of it and the text right of it are the two operands the compiler compared.
// Anything else (no such operator, `&&`, `?:`, two comparisons...) is not split.
struct ComparisonSplit {
  bool isComparison = false;
  Comparison comparison = Comparison::Equal;
  std::size_t operatorOffset = 0;
  std::size_t operatorLength = 0;
};

namespace check_site_detail {

constexpr bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool isWordChar(char c) noexcept {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// The start of the word (identifier or number) that ends just before `end`.
constexpr std::size_t wordStart(std::string_view text, std::size_t end) noexcept {
  while (end > 0 && (isWordChar(text[end - 1]) || text[end - 1] == '.')) {
    --end;
  }
  return end;
}

// A quote opens a literal unless it is a digit separator, inside a number such as 1'000.
constexpr bool opensLiteral(std::string_view text, std::size_t i) noexcept {
  if (text[i] == '"') {
    return true;
  }
  if (text[i] != '\'') {
    return false;
  }
  const std::size_t start = wordStart(text, i);
  return start == i || !isDigit(text[start]);
}

// The offset just past the literal that opens at `open`: escapes skipped, and a raw string
// (R"delimiter( ... )delimiter") read up to its own closing sequence.
constexpr std::size_t literalEnd(std::string_view text, std::size_t open) noexcept {
  const char quote = text[open];
  const std::size_t prefixStart = wordStart(text, open);
  const std::string_view prefix = text.substr(prefixStart, open - prefixStart);
  if (quote == '"' && !prefix.empty() && prefix.back() == 'R') {
    const std::size_t paren = text.find('(', open);
    if (paren != std::string_view::npos) {
      const std::string_view delimiter = text.substr(open + 1, paren - open - 1);
      for (std::size_t i = paren + 1; i < text.size(); ++i) {
        if (text[i] == ')' && text.substr(i + 1, delimiter.size()) == delimiter &&
            i + 1 + delimiter.size() < text.size() && text[i + 1 + delimiter.size()] == '"') {
          return i + delimiter.size() + 2;
        }
      }
    }
    return text.size();
  }
  std::size_t i = open + 1;
  while (i < text.size() && text[i] != quote) {
    i += text[i] == '\\' ? 2 : 1;
  }
  return i < text.size() ? i + 1 : text.size();
}

constexpr bool isOpening(char c) noexcept { return c == '(' || c == '[' || c == '{'; }
constexpr bool isClosing(char c) noexcept { return c == ')' || c == ']' || c == '}'; }

// A '<' that may open a template argument list: written right behind an identifier (or behind
// the ']' of a lambda introducer), as in static_cast<int>, get<0> or []<class T>. Comparisons
// are written with a space before them; a number before '<' is never a template.
constexpr bool mayOpenTemplate(std::string_view text, std::size_t i) noexcept {
  if (i == 0) {
    return false;
  }
  const char before = text[i - 1];
  if (before == ']') {
    return true;
  }
  return isWordChar(before) && !isDigit(text[wordStart(text, i)]);
}

// The offset just past the '>' that closes the template argument list opened at `open`, or 0
// when no '>' closes it at the same bracket depth.
constexpr std::size_t templateEnd(std::string_view text, std::size_t open) noexcept {
  int angles = 1;
  int brackets = 0;
  std::size_t i = open + 1;
  while (i < text.size()) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (opensLiteral(text, i)) {
      i = literalEnd(text, i);
      continue;
    }
    if (isOpening(c)) {
      ++brackets;
    } else if (isClosing(c)) {
      if (--brackets < 0) {
        return 0;
      }
    } else if (brackets == 0) {
      if (c == '-' && next == '>') {
        i += 2;
        continue;
      }
      if (c == '<' && mayOpenTemplate(text, i)) {
        ++angles;
      } else if (c == '>' && next != '=') {
        if (--angles == 0) {
          return i + 1;
        }
      }
    }
    ++i;
  }
  return 0;
}

// An operator found at the top level that binds as loosely as a comparison or looser.
struct LooseOperator {
  bool found = false;
  bool compares = false;
  Comparison comparison = Comparison::Equal;
  std::size_t offset = 0;
  std::size_t length = 0;
  std::size_t next = 0;  // where scanning goes on
};

constexpr LooseOperator comparisonAt(Comparison comparison, std::size_t i, std::size_t length) {
  return {true, true, comparison, i, length, i + length};
}
constexpr LooseOperator otherAt(std::size_t i, std::size_t length) {
  return {true, false, Comparison::Equal, i, length, i + length};
}

// Whether an '&' at i is the binary operator rather than the address-of in front of an operand.
constexpr bool isBinaryAmpersand(std::string_view text, std::size_t i) noexcept {
  std::size_t j = i;
  while (j > 0 && text[j - 1] == ' ') {
    --j;
  }
  if (j == 0) {
    return false;
  }
  const char before = text[j - 1];
  return isWordChar(before) || before == ')' || before == ']' || before == '}' || before == '\'' ||
         before == '"' || before == '.';
}

// The operator word (and, or, not_eq, ...) or keyword `operator` that starts at i, if any.
constexpr LooseOperator wordAt(std::string_view word, std::size_t i) noexcept {
  if (word == "not_eq") {
    return comparisonAt(Comparison::NotEqual, i, word.size());
  }
  if (word == "and" || word == "or" || word == "xor" || word == "bitand" || word == "bitor" ||
      word == "and_eq" || word == "or_eq" || word == "xor_eq") {
    return otherAt(i, word.size());
  }
  return {};
}

// The next loose operator at the top level from `from` on.
constexpr LooseOperator nextLooseOperator(std::string_view text, std::size_t from) noexcept {
  int depth = 0;
  std::size_t i = from;
  while (i < text.size()) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    const char afterNext = i + 2 < text.size() ? text[i + 2] : '\0';
    if (opensLiteral(text, i)) {
      i = literalEnd(text, i);
      continue;
    }
    if (isWordChar(c) && (i == 0 || !isWordChar(text[i - 1]))) {
      std::size_t end = i;
      while (end < text.size() && isWordChar(text[end])) {
        ++end;
      }
      const std::string_view word = text.substr(i, end - i);
      if (word == "operator") {
        // The operator's own symbol up to its parameter list is a name, not an operator.
        while (end < text.size() && text[end] != '(') {
          ++end;
        }
      } else if (depth == 0 && !isDigit(c)) {
        const LooseOperator found = wordAt(word, i);
        if (found.found) {
          return found;
        }
      }
      i = end;
      continue;
    }
    if (isOpening(c)) {
      ++depth;
    } else if (isClosing(c)) {
      --depth;
    } else if (depth == 0) {
      switch (c) {
        case '<':
          if (next == '=' && afterNext == '>') {
            i += 3;  // <=> binds tighter than a comparison
            continue;
          }
          if (next == '<') {
            if (afterNext == '=') {
              return otherAt(i, 3);
            }
            i += 2;
            continue;
          }
          if (next == '=') {
            return comparisonAt(Comparison::LessEqual, i, 2);
          }
          if (mayOpenTemplate(text, i)) {
            const std::size_t end = templateEnd(text, i);
            if (end != 0) {
              i = end;
              continue;
            }
          }
          return comparisonAt(Comparison::Less, i, 1);
        case '>':
          if (next == '>') {
            if (afterNext == '=') {
              return otherAt(i, 3);
            }
            i += 2;
            continue;
          }
          if (next == '=') {
            return comparisonAt(Comparison::GreaterEqual, i, 2);
          }
          return comparisonAt(Comparison::Greater, i, 1);
        case '=':
          if (next == '=') {
            return comparisonAt(Comparison::Equal, i, 2);
          }
          return otherAt(i, 1);
        case '!':
          if (next == '=') {
            return comparisonAt(Comparison::NotEqual, i, 2);
          }
          break;
        case '-':
          if (next == '>') {
            i += next == '>' && afterNext == '*' ? 3 : 2;
            continue;
          }
          [[fallthrough]];
        case '+':
        case '*':
        case '/':
        case '%':
          if (next == '=') {
            return otherAt(i, 2);
          }
          if (next == c && (c == '+' || c == '-')) {
            i += 2;
            continue;
          }
          break;
        case '&':
          if (next == '&' || next == '=') {
            return otherAt(i, 2);
          }
          if (isBinaryAmpersand(text, i)) {
            return otherAt(i, 1);
          }
          break;
        case '|':
          return otherAt(i, next == '|' || next == '=' ? 2 : 1);
        case '^':
          return otherAt(i, next == '=' ? 2 : 1);
        case '?':
        case ',':
          return otherAt(i, 1);
        default:
          break;
      }
    }
    ++i;
  }
  return {};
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

// Where the expression splits into two compared operands, if it does (see ComparisonSplit).
constexpr ComparisonSplit splitComparison(std::string_view expression) noexcept {
  const check_site_detail::LooseOperator first =
      check_site_detail::nextLooseOperator(expression, 0);
  if (!first.found || !first.compares) {
    return {};
  }
  if (check_site_detail::nextLooseOperator(expression, first.next).found) {
    return {};
  }
  return {true, first.comparison, first.offset, first.length};
}

// An optionally signed decimal integer or floating literal, such as 45, -45.0, .5 or 1e-9,
// with an optional type suffix.
constexpr bool isNumberLiteral(std::string_view text) noexcept {
  using check_site_detail::isDigit;
  std::size_t i = 0;
  std::size_t digits = 0;
  const auto skipDigits = [&] {
    std::size_t count = 0;
    while (i < text.size() && (isDigit(text[i]) || (count > 0 && text[i] == '\''))) {
      count += isDigit(text[i]) ? 1 : 0;
      ++i;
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
  while (i < text.size() && std::string_view("fFlLuUzZ").find(text[i]) != std::string_view::npos) {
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

// What a check's site knows at compile time; fits in a fixed buffer of `Capacity` bytes.
template <std::size_t Capacity>
struct CheckSite {
  std::array<char, Capacity> text{};
  bool fits = false;
  std::size_t fileLength = 0;
  std::int64_t line = 0;
  // The column of the expression's first character; the message's column adds the operator's
  // offset when the expression splits.
  std::int64_t expressionColumn = 0;
  std::size_t messageLength = 0;
  std::size_t expressionOffset = 0;
  ComparisonSplit split;
  OperandText left;
  OperandText right;

  constexpr std::string_view file() const noexcept { return {text.data(), fileLength}; }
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
  constexpr std::int64_t messageColumn() const noexcept {
    return expressionColumn + static_cast<std::int64_t>(split.operatorOffset);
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

// The site of a check whose expression starts at (line, expressionColumn), in `Capacity` bytes
// of text; a site whose texts do not fit is left with `fits` false and no message.
template <std::size_t Capacity>
constexpr CheckSite<Capacity> buildCheckSite(std::string_view file, std::int64_t line,
                                             std::int64_t expressionColumn,
                                             std::string_view expression,
                                             bool splits = true) noexcept {
  CheckSite<Capacity> site{};
  if (file.size() + expression.size() + check_site_detail::FixedTextCapacity > Capacity) {
    return site;
  }
  site.fits = true;
  site.fileLength = file.size();
  site.line = line;
  site.expressionColumn = expressionColumn;
  if (splits) {
    site.split = splitComparison(expression);
  }
  check_site_detail::SiteTextWriter writer(site);
  writer.append(file);
  writer.append("(");
  writer.appendDecimal(line);
  writer.append(", ");
  writer.appendDecimal(site.messageColumn());
  writer.append("): Check failed: ");
  site.expressionOffset = site.messageLength;
  writer.append(expression);
  if (site.split.isComparison) {
    const std::size_t rightBegin = site.split.operatorOffset + site.split.operatorLength;
    site.left = check_site_detail::operandText(expression, 0, site.split.operatorOffset);
    site.right = check_site_detail::operandText(expression, rightBegin, expression.size());
  }
  return site;
}

// The column `length` characters before `column`, or 0 when that passes the line's start.
constexpr std::int64_t columnBefore(std::int64_t column, std::int64_t length) noexcept {
  return column >= length ? column - length : 0;
}

// The site of a check from the literals __FILE__ and #expression, sized to fit them.
template <std::size_t FileSize, std::size_t ExpressionSize>
constexpr auto makeCheckSite(const char (&file)[FileSize], std::int64_t line,
                             std::int64_t expressionColumn,
                             const char (&expression)[ExpressionSize]) noexcept {
  return buildCheckSite<FileSize + ExpressionSize + check_site_detail::FixedTextCapacity>(
      std::string_view(file, FileSize - 1), line, expressionColumn,
      std::string_view(expression, ExpressionSize - 1));
}

}  // namespace qor::harness

// Where a check stands, measured by the compiler. GCC places a macro's expansion at the first
// character of its name, Clang at its closing parenthesis; the column of the expression's first
// character follows from the name's length or from the length of the arguments' text. Both see
// the arguments as the preprocessor hands them over: spaces inside collapsed to one, none kept
// right inside the parentheses. A check written over several lines stands at its first line
// under GCC and at its last under Clang, whose column is then counted back from the closing
// parenthesis (0 when that would pass the line's start).
#if defined(__clang__)
#define QOR_CHECK_LINE_() static_cast<std::int64_t>(__builtin_LINE())
#define QOR_CHECK_EXPRESSION_COLUMN_(macroName, argumentsText)                    \
  ::qor::harness::columnBefore(static_cast<std::int64_t>(__builtin_COLUMN()) - 1, \
                               static_cast<std::int64_t>(sizeof(argumentsText) - 1))
#else
#include <source_location>
#define QOR_CHECK_LINE_() static_cast<std::int64_t>(::std::source_location::current().line())
#define QOR_CHECK_EXPRESSION_COLUMN_(macroName, argumentsText)                 \
  (static_cast<std::int64_t>(::std::source_location::current().column()) - 1 + \
   static_cast<std::int64_t>(sizeof(macroName "(") - 1))
#endif
