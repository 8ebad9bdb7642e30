// The scanner of expression_text.hpp.
#include "qor/harness/check/detail/expression_text.hpp"

namespace qor::harness {

namespace {

bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }
bool isWordChar(char c) noexcept {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// The start of the word (identifier or number) that ends just before `end`.
std::size_t wordStart(std::string_view text, std::size_t end) noexcept {
  while (end > 0 && (isWordChar(text[end - 1]) || text[end - 1] == '.')) {
    --end;
  }
  return end;
}

// A quote opens a literal unless it is a digit separator, inside a number such as 1'000.
bool opensLiteral(std::string_view text, std::size_t i) noexcept {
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
std::size_t literalEnd(std::string_view text, std::size_t open) noexcept {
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
    i += text[i] == '\\' ? std::size_t{2} : std::size_t{1};
  }
  return i < text.size() ? i + 1 : text.size();
}

bool isOpening(char c) noexcept { return c == '(' || c == '[' || c == '{'; }
bool isClosing(char c) noexcept { return c == ')' || c == ']' || c == '}'; }

// A '<' that may open a template argument list: written right behind an identifier (or behind
// the ']' of a lambda introducer), as in static_cast<int>, get<0> or []<class T>. Comparisons
// are written with a space before them; a number before '<' is never a template.
bool mayOpenTemplate(std::string_view text, std::size_t i) noexcept {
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
std::size_t templateEnd(std::string_view text, std::size_t open) noexcept {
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

LooseOperator comparisonAt(Comparison comparison, std::size_t i, std::size_t length) {
  return {true, true, comparison, i, length, i + length};
}
LooseOperator otherAt(std::size_t i, std::size_t length) {
  return {true, false, Comparison::Equal, i, length, i + length};
}

// Whether an '&' at i is the binary operator rather than the address-of in front of an operand.
bool isBinaryAmpersand(std::string_view text, std::size_t i) noexcept {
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
LooseOperator wordAt(std::string_view word, std::size_t i) noexcept {
  if (word == "not_eq") {
    return comparisonAt(Comparison::NotEqual, i, word.size());
  }
  if (word == "and" || word == "or" || word == "xor" || word == "bitand" || word == "bitor" ||
      word == "and_eq" || word == "or_eq" || word == "xor_eq") {
    return otherAt(i, word.size());
  }
  return {};
}

// What the scan makes of the word at i: an operator word, or where the scan goes on (past the
// word, or past `operator` and its symbol up to the parameter list, which is a name).
struct WordStep {
  LooseOperator found;
  std::size_t end = 0;
};

WordStep wordStep(std::string_view text, std::size_t i, bool topLevel) noexcept {
  std::size_t end = i;
  while (end < text.size() && isWordChar(text[end])) {
    ++end;
  }
  const std::string_view word = text.substr(i, end - i);
  if (word == "operator") {
    while (end < text.size() && text[end] != '(') {
      ++end;
    }
  } else if (topLevel && !isDigit(text[i])) {
    return {wordAt(word, i), end};
  }
  return {{}, end};
}

// What the scan makes of the symbol at i, at the top level: a loose operator, a stretch to step
// over (<=>, <<, >>, ->, ++, --, a template's argument list), or neither (skip 0).
struct SymbolStep {
  LooseOperator found;
  std::size_t skip = 0;
};

SymbolStep found(LooseOperator op) noexcept { return {op, 0}; }
SymbolStep stepOver(std::size_t length) noexcept { return {{}, length}; }

SymbolStep symbolAt(std::string_view text, std::size_t i) noexcept {
  const char c = text[i];
  const char next = i + 1 < text.size() ? text[i + 1] : '\0';
  const char afterNext = i + 2 < text.size() ? text[i + 2] : '\0';
  switch (c) {
    case '<':
      if (next == '=' && afterNext == '>') {
        return stepOver(3);  // <=> binds tighter than a comparison
      }
      if (next == '<') {
        return afterNext == '=' ? found(otherAt(i, 3)) : stepOver(2);
      }
      if (next == '=') {
        return found(comparisonAt(Comparison::LessEqual, i, 2));
      }
      if (mayOpenTemplate(text, i)) {
        const std::size_t end = templateEnd(text, i);
        if (end != 0) {
          return stepOver(end - i);
        }
      }
      return found(comparisonAt(Comparison::Less, i, 1));
    case '>':
      if (next == '>') {
        return afterNext == '=' ? found(otherAt(i, 3)) : stepOver(2);
      }
      if (next == '=') {
        return found(comparisonAt(Comparison::GreaterEqual, i, 2));
      }
      return found(comparisonAt(Comparison::Greater, i, 1));
    case '=':
      return found(next == '=' ? comparisonAt(Comparison::Equal, i, 2) : otherAt(i, 1));
    case '!':
      return next == '=' ? found(comparisonAt(Comparison::NotEqual, i, 2)) : SymbolStep{};
    case '-':
      if (next == '>') {
        return stepOver(afterNext == '*' ? 3 : 2);
      }
      [[fallthrough]];
    case '+':
    case '*':
    case '/':
    case '%':
      if (next == '=') {
        return found(otherAt(i, 2));
      }
      if (next == c && (c == '+' || c == '-')) {
        return stepOver(2);
      }
      return {};
    case '&':
      if (next == '&' || next == '=') {
        return found(otherAt(i, 2));
      }
      return isBinaryAmpersand(text, i) ? found(otherAt(i, 1)) : SymbolStep{};
    case '|':
      return found(otherAt(i, next == '|' || next == '=' ? 2 : 1));
    case '^':
      return found(otherAt(i, next == '=' ? 2 : 1));
    case '?':
    case ',':
      return found(otherAt(i, 1));
    default:
      return {};
  }
}

// The next loose operator at the top level from `from` on: literals and bracketed parts are
// stepped over, words and symbols judged by the two steps above.
LooseOperator nextLooseOperator(std::string_view text, std::size_t from) noexcept {
  int depth = 0;
  std::size_t i = from;
  while (i < text.size()) {
    const char c = text[i];
    if (opensLiteral(text, i)) {
      i = literalEnd(text, i);
      continue;
    }
    if (isWordChar(c) && (i == 0 || !isWordChar(text[i - 1]))) {
      const WordStep step = wordStep(text, i, depth == 0);
      if (step.found.found) {
        return step.found;
      }
      i = step.end;
      continue;
    }
    if (isOpening(c)) {
      ++depth;
    } else if (isClosing(c)) {
      --depth;
    } else if (depth == 0) {
      const SymbolStep step = symbolAt(text, i);
      if (step.found.found) {
        return step.found;
      }
      if (step.skip > 0) {
        i += step.skip;
        continue;
      }
    }
    ++i;
  }
  return {};
}

std::string_view trimmed(std::string_view text) noexcept {
  while (!text.empty() && text.front() == ' ') {
    text.remove_prefix(1);
  }
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

ComparisonSplit splitComparison(std::string_view expression) noexcept {
  const LooseOperator first = nextLooseOperator(expression, 0);
  if (!first.found || !first.compares) {
    return {};
  }
  if (nextLooseOperator(expression, first.next).found) {
    return {};
  }
  return {true, first.comparison, first.offset, first.length};
}

bool isNumberLiteral(std::string_view text) noexcept {
  std::size_t i = 0;
  std::size_t digits = 0;
  const auto skipDigits = [&] {
    std::size_t count = 0;
    while (i < text.size() && (isDigit(text[i]) || (count > 0 && text[i] == '\''))) {
      count += isDigit(text[i]) ? std::size_t{1} : std::size_t{0};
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

bool isTextLiteral(std::string_view text) noexcept {
  if (text.empty() || (text.back() != '"' && text.back() != '\'')) {
    return false;
  }
  const std::size_t open = text.find_first_of("\"'");
  if (open == std::string_view::npos || open == text.size() - 1) {
    return false;
  }
  // Only an encoding prefix or R may stand before the quote, and the literal must end the text.
  const std::string_view prefix = text.substr(0, open);
  if (!prefix.empty() && prefix != "u8" && prefix != "u" && prefix != "U" && prefix != "L" &&
      prefix != "R" && prefix != "u8R" && prefix != "uR" && prefix != "UR" && prefix != "LR") {
    return false;
  }
  return literalEnd(text, open) == text.size();
}

bool isKeywordLiteral(std::string_view text) noexcept {
  return text == "true" || text == "false" || text == "nullptr";
}

OperandText operandText(std::string_view expression, std::size_t begin, std::size_t end) noexcept {
  const std::string_view raw = expression.substr(begin, end - begin);
  const std::string_view text = trimmed(raw);
  const std::size_t leadingSpaces = text.empty() ? 0 : raw.find_first_not_of(' ');
  return {begin + leadingSpaces, text.size(),
          isNumberLiteral(text) || isTextLiteral(text) || isKeywordLiteral(text)};
}

}  // namespace qor::harness
