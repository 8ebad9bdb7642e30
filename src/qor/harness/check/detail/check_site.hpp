// The fixed facts of a check, made at compile time: the source path, the measured position, the
// expression as written and where it splits into two compared operands. The site holds views of
// the literals, so a file's path is stored once however many checks it holds; the failure line
// is built from these fields only when a check fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qor/harness/check/check_failure.hpp"
#include "qor/harness/check/detail/expression_text.hpp"

namespace qor::harness {

struct CheckSite {
  const char* file = "";
  std::int64_t line = 0;
  // The column of the expression's first character; the failure line's column adds the
  // operator's offset when the expression splits.
  std::int64_t expressionColumn = 0;
  std::string_view expression;
  ComparisonSplit split;
  OperandText left;
  OperandText right;

  constexpr std::string_view leftText() const noexcept {
    return expression.substr(left.offset, left.length);
  }
  constexpr std::string_view rightText() const noexcept {
    return expression.substr(right.offset, right.length);
  }
  constexpr std::int64_t operatorColumn() const noexcept {
    return expressionColumn + static_cast<std::int64_t>(split.operatorOffset);
  }
  // The record of this check failing, at the operator's column when the expression splits and
  // names its operands (namedOperands), else at the expression's first character.
  CheckFailure failure(bool fatal, bool namedOperands) const {
    CheckFailure failed;
    failed.file = file;
    failed.line = line;
    failed.column = namedOperands ? operatorColumn() : expressionColumn;
    failed.expression = expression;
    failed.fatal = fatal;
    return failed;
  }
};

// The site of a check whose expression starts at (line, expressionColumn). `splits` is false for
// checks that do not compare (QOR_CHK_RAISES, QOR_CHK_NEAR): their column is the expression's.
constexpr CheckSite makeCheckSite(const char* file, std::int64_t line,
                                  std::int64_t expressionColumn, std::string_view expression,
                                  bool splits = true) noexcept {
  CheckSite site;
  site.file = file;
  site.line = line;
  site.expressionColumn = expressionColumn;
  site.expression = expression;
  if (splits) {
    site.split = splitComparison(expression);
  }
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
