// Fuzzes the reading of a failed check's expression: the input is an expression text.
// splitComparison must stay inside the text and name a comparison operator token that really
// stands at the offset it reports; operandText must give the trimmed texts left and right of it,
// literal exactly when a number or text literal or true, false or nullptr (and so the whole text
// of an expression that does not split); the failure line
// (checkFailureLine) must be the place and fixed text around the expression. Known expressions from
// the splitter's table must keep their answers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "qor/harness/check/detail/check_site.hpp"
#include "qor/harness/check/detail/expression_text.hpp"
#include "qor/harness/report/output_formatter.hpp"

namespace {

using qor::fuzz::require;
using qor::harness::Comparison;

constexpr const char* File = "fuzz/check_text.cpp";
constexpr std::int64_t Line = 12;
constexpr std::int64_t Column = 7;

// The site is made at compile time, as the check macros make it.
constexpr qor::harness::CheckSite ConstantSite{File, Line, Column, "a <= b"};
static_assert(ConstantSite.expressionColumn == Column && ConstantSite.expression == "a <= b");

std::string_view comparisonToken(Comparison comparison) {
  switch (comparison) {
    case Comparison::Equal:
      return "==";
    case Comparison::NotEqual:
      return "!=";
    case Comparison::Less:
      return "<";
    case Comparison::LessEqual:
      return "<=";
    case Comparison::Greater:
      return ">";
    case Comparison::GreaterEqual:
      return ">=";
  }
  return "";
}

bool isWordChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

std::string_view withoutSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') {
    text.remove_prefix(1);
  }
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  return text;
}

// The operator text at the split is the whole token: "not_eq" as a word of its own, a symbol
// not continued by a character that would make it a longer operator.
void checkOperator(std::string_view expression, const qor::harness::ComparisonSplit& split,
                   const std::string& shown) {
  require(split.operatorLength > 0 && split.operatorOffset <= expression.size() &&
              split.operatorLength <= expression.size() - split.operatorOffset,
          "operator outside the text: " + shown);
  const std::string_view token = expression.substr(split.operatorOffset, split.operatorLength);
  const std::size_t end = split.operatorOffset + split.operatorLength;
  const char after = end < expression.size() ? expression[end] : '\0';
  if (token == "not_eq") {
    require(split.comparison == Comparison::NotEqual, "not_eq is not NotEqual: " + shown);
    require(!isWordChar(after) &&
                (split.operatorOffset == 0 || !isWordChar(expression[split.operatorOffset - 1])),
            "not_eq is part of a longer word: " + shown);
    return;
  }
  require(token == comparisonToken(split.comparison),
          "reported operator \"" + std::string(token) + "\" is not its comparison: " + shown);
  if (token == "<" || token == ">") {
    require(after != '=' && after != token[0], "operator continues past its token: " + shown);
  }
}

void checkOperand(std::string_view expression, const qor::harness::OperandText& operand,
                  std::string_view operandText, std::size_t begin, std::size_t end,
                  std::string_view side, const std::string& shown) {
  require(
      operand.offset >= begin && operand.offset <= end && operand.length <= end - operand.offset,
      std::string(side) + " operand outside its side of the operator: " + shown);
  require(operandText == expression.substr(operand.offset, operand.length),
          std::string(side) + " operand text is not the text at its offset: " + shown);
  require(operandText == withoutSpaces(expression.substr(begin, end - begin)),
          std::string(side) + " operand is not the trimmed text of its side: " + shown);
  const bool keyword = operandText == "true" || operandText == "false" || operandText == "nullptr";
  require(operand.isLiteral == (qor::harness::isNumberLiteral(operandText) ||
                                qor::harness::isTextLiteral(operandText) || keyword),
          std::string(side) + " operand's literal flag is wrong: " + shown);
}

// The failure line as the console shows it: "<file>(<line>, <column>): Check failed: <text>".
std::string modelFailureLine(std::int64_t line, std::int64_t column, std::string_view expression) {
  return std::string(File) + "(" + std::to_string(line) + ", " + std::to_string(column) +
         "): Check failed: " + std::string(expression);
}

// The line of a failure at `column` names the place and the very expression text.
void checkFailureLine(std::string_view expression, std::int64_t line, std::int64_t column,
                      const std::string& shown) {
  qor::harness::CheckFailure failure;
  failure.file = File;
  failure.line = line;
  failure.column = column;
  failure.expression = expression;
  const std::string text = qor::harness::checkFailureLine(failure);
  if (text != modelFailureLine(line, column, expression)) {
    qor::fuzz::finding("the failure line is \"" + text + "\": " + shown);
  }
}

// The operands of a split expression, as the failure names them.
struct Operands {
  qor::harness::OperandText left;
  qor::harness::OperandText right;
};

Operands operandsOf(std::string_view expression, const qor::harness::ComparisonSplit& split) {
  const std::size_t rightBegin = split.operatorOffset + split.operatorLength;
  return {qor::harness::operandText(expression, 0, split.operatorOffset),
          qor::harness::operandText(expression, rightBegin, expression.size())};
}

void checkExpression(std::string_view expression, std::int64_t line, std::int64_t column) {
  const std::string shown = "expression \"" + std::string(expression) + "\" at line " +
                            std::to_string(line) + ", column " + std::to_string(column);
  const qor::harness::ComparisonSplit split = qor::harness::splitComparison(expression);
  checkFailureLine(expression, line, column, shown);
  if (!split.isComparison) {
    // The whole expression is the one operand a failure names, unless it is a literal.
    const qor::harness::OperandText whole =
        qor::harness::operandText(expression, 0, expression.size());
    checkOperand(expression, whole, expression.substr(whole.offset, whole.length), 0,
                 expression.size(), "whole", shown);
    return;
  }
  checkOperator(expression, split, shown);
  checkFailureLine(expression, line, column + static_cast<std::int64_t>(split.operatorOffset),
                   shown);
  const Operands operands = operandsOf(expression, split);
  const std::size_t rightBegin = split.operatorOffset + split.operatorLength;
  checkOperand(expression, operands.left,
               expression.substr(operands.left.offset, operands.left.length), 0,
               split.operatorOffset, "left", shown);
  checkOperand(expression, operands.right,
               expression.substr(operands.right.offset, operands.right.length), rightBegin,
               expression.size(), "right", shown);
}

struct KnownSplit {
  std::string_view expression;
  bool isComparison;
  Comparison comparison = Comparison::Equal;
  std::size_t offset = 0;
  std::string_view left = {};
  std::string_view right = {};
};

// Rows of the splitter's table: templates, lambdas, literals holding operators, shifts.
constexpr KnownSplit KnownSplits[] = {
    {"rate == DefaultOvershootDeg", true, Comparison::Equal, 5, "rate", "DefaultOvershootDeg"},
    {"static_cast<int>(d) < 2", true, Comparison::Less, 20, "static_cast<int>(d)", "2"},
    {"std::vector<std::pair<int, int>>{} == v", true, Comparison::Equal, 35,
     "std::vector<std::pair<int, int>>{}", "v"},
    {"f(a<b, c>d) == 1", true, Comparison::Equal, 12, "f(a<b, c>d)", "1"},
    {"[]<class T>(T v) { return v; }(3) == 3", true, Comparison::Equal, 34,
     "[]<class T>(T v) { return v; }(3)", "3"},
    {"s != R\"(x \" < y)\"", true, Comparison::NotEqual, 2, "s", "R\"(x \" < y)\""},
    {"c == '<'", true, Comparison::Equal, 2, "c", "'<'"},
    {"n == 1'000'000", true, Comparison::Equal, 2, "n", "1'000'000"},
    {"a >> 1 >= b", true, Comparison::GreaterEqual, 7, "a >> 1", "b"},
    {"(a <=> b) == 0", true, Comparison::Equal, 10, "(a <=> b)", "0"},
    {"a.operator==(b) == true", true, Comparison::Equal, 16, "a.operator==(b)", "true"},
    {"a not_eq b", true, Comparison::NotEqual, 2, "a", "b"},
    {"x<y>>1", true, Comparison::Greater, 4, "x<y>", "1"},
    {"a == 1 && b == 3", false},
    {"x ? a == b : c", false},
    {"a < b < c", false},
    {"flags & Mask", false},
};

void checkKnownSplits() {
  for (const KnownSplit& known : KnownSplits) {
    const std::string shown = "known expression \"" + std::string(known.expression) + "\"";
    checkExpression(known.expression, Line, Column);
    const qor::harness::ComparisonSplit split = qor::harness::splitComparison(known.expression);
    require(split.isComparison == known.isComparison, "split differs for " + shown);
    if (known.isComparison) {
      const Operands operands = operandsOf(known.expression, split);
      require(
          split.comparison == known.comparison && split.operatorOffset == known.offset &&
              known.expression.substr(operands.left.offset, operands.left.length) == known.left &&
              known.expression.substr(operands.right.offset, operands.right.length) == known.right,
          "operator or operands differ for " + shown);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  checkKnownSplits();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view expression(reinterpret_cast<const char*>(data), size);
  // A place that varies with the input (FNV-1a of its bytes), so that the line's numbers are
  // not always the same two; columns stay small enough for the operator's offset to be added.
  std::uint64_t hash = 14695981039346656037ULL;
  for (std::size_t i = 0; i < size; ++i) {
    hash = (hash ^ data[i]) * 1099511628211ULL;
  }
  const auto line = static_cast<std::int64_t>(1 + hash % 2147483647ULL);
  const auto column = static_cast<std::int64_t>((hash >> 33) % 1048576ULL);
  checkExpression(expression, line, column);
  return 0;
}
