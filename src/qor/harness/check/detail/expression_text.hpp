// The C++ text of a check's expression, read when a check has failed: where it splits into two
// compared operands, if it does, and whether an operand is a literal. A small scanner that knows
// brackets, literals (raw strings included), template argument lists and the operators that
// bind as loosely as a comparison or looser. It runs on the failure's path only, so a passing
// check costs neither time nor compilation for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qor/runtime/detail/system_macros_push.hpp"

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

// Where the expression splits into two compared operands, if it does (see ComparisonSplit).
ComparisonSplit splitComparison(std::string_view expression) noexcept;

// An optionally signed decimal integer or floating literal, such as 45, -45.0, .5 or 1e-9, with
// an optional type suffix.
bool isNumberLiteral(std::string_view text) noexcept;
// A string or character literal, with its prefix (u8"a", L'b', R"(c)").
bool isTextLiteral(std::string_view text) noexcept;
// true, false or nullptr.
bool isKeywordLiteral(std::string_view text) noexcept;

// One operand's text within the expression, spaces around it dropped.
struct OperandText {
  std::size_t offset = 0;
  std::size_t length = 0;
  // A number, text or keyword literal: its value is its text, so it gets no "was" line.
  bool isLiteral = false;
};

// The operand between begin and end of the expression.
OperandText operandText(std::string_view expression, std::size_t begin, std::size_t end) noexcept;

}  // namespace qor::harness

#include "qor/runtime/detail/system_macros_pop.hpp"
