// QOR_CHK(a <op> b): a comparison whose operands are evaluated once and compared as written
// (NaN fails every comparison). On failure it records the site's fixed message and one
// "<operand> was <value>" line per operand that is not a number literal, then reports the
// failure; the test goes on. The check keeps no frame: it marks its line in the caller's.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "qor/harness/check_site.hpp"
#include "qor/harness/run_protocol.hpp"
#include "qor/runtime/frames.hpp"
#include "qor/text/digitsutils.hpp"
#include "qor/text/formatfloat.hpp"

namespace qor::harness {

// What a check can compare and print: doubles, floats and integers that fit the int64 text.
template <class T>
concept CheckOperand = (std::floating_point<T> && sizeof(T) <= sizeof(double)) ||
                       (std::integral<T> && !std::same_as<T, bool> &&
                        (std::signed_integral<T> || sizeof(T) < sizeof(std::int64_t)));

template <CheckOperand Left, CheckOperand Right, Comparison Op>
struct EvaluatedComparison {
  static constexpr Comparison comparison = Op;
  Left left;
  Right right;

  constexpr bool holds() const noexcept {
    if constexpr (std::integral<Left> && std::integral<Right>) {
      switch (Op) {
        case Comparison::Equal:
          return std::cmp_equal(left, right);
        case Comparison::NotEqual:
          return std::cmp_not_equal(left, right);
        case Comparison::Less:
          return std::cmp_less(left, right);
        case Comparison::LessEqual:
          return std::cmp_less_equal(left, right);
        case Comparison::Greater:
          return std::cmp_greater(left, right);
        case Comparison::GreaterEqual:
          return std::cmp_greater_equal(left, right);
      }
    } else {
      switch (Op) {
        case Comparison::Equal:
          return left == right;
        case Comparison::NotEqual:
          return left != right;
        case Comparison::Less:
          return left < right;
        case Comparison::LessEqual:
          return left <= right;
        case Comparison::Greater:
          return left > right;
        case Comparison::GreaterEqual:
          return left >= right;
      }
    }
    return false;
  }
};

// The left operand, captured by `Decomposer{} <= expr`; the comparison that follows captures
// the right one.
template <CheckOperand Left>
struct CapturedLeft {
  Left value;

  template <CheckOperand Right>
  constexpr EvaluatedComparison<Left, Right, Comparison::Equal> operator==(Right right) const {
    return {value, right};
  }
  template <CheckOperand Right>
  constexpr EvaluatedComparison<Left, Right, Comparison::NotEqual> operator!=(Right right) const {
    return {value, right};
  }
  template <CheckOperand Right>
  constexpr EvaluatedComparison<Left, Right, Comparison::Less> operator<(Right right) const {
    return {value, right};
  }
  template <CheckOperand Right>
  constexpr EvaluatedComparison<Left, Right, Comparison::LessEqual> operator<=(Right right) const {
    return {value, right};
  }
  template <CheckOperand Right>
  constexpr EvaluatedComparison<Left, Right, Comparison::Greater> operator>(Right right) const {
    return {value, right};
  }
  template <CheckOperand Right>
  constexpr EvaluatedComparison<Left, Right, Comparison::GreaterEqual> operator>=(
      Right right) const {
    return {value, right};
  }
};

// "<=" binds tighter than every comparison but looser than arithmetic, so in
// `Decomposer{} <= a - b < c` it takes the whole left operand `a - b`.
struct Decomposer {
  template <CheckOperand Left>
  constexpr CapturedLeft<Left> operator<=(Left left) const {
    return {left};
  }
};

template <class Evaluated>
inline constexpr Comparison ComparisonOf = std::remove_cvref_t<Evaluated>::comparison;

template <CheckOperand T>
std::string operandValueText(T value) {
  if constexpr (std::floating_point<T>) {
    return text::toString(static_cast<double>(value));
  } else {
    return text::toString(static_cast<std::int64_t>(value));
  }
}

template <CheckOperand T>
std::string operandLine(std::string_view operandText, T value) {
  std::string line(operandText);
  line += " was ";
  line += operandValueText(value);
  return line;
}

template <std::size_t Capacity, class Left, class Right, Comparison Op>
void verifyCheck(const CheckSite<Capacity>& site,
                 const EvaluatedComparison<Left, Right, Op>& evaluated) {
  if (evaluated.holds()) [[likely]] {
    return;
  }
  checkpoint(site.message());
  if (!site.left.isNumberLiteral) {
    checkpoint(operandLine(site.leftText(), evaluated.left));
  }
  if (!site.right.isNumberLiteral) {
    checkpoint(operandLine(site.rightText(), evaluated.right));
  }
  reportFailure("");
}

}  // namespace qor::harness

// `Decomposer{} <= a == b` is meant as written; GCC's parentheses warning would ask otherwise.
#define QOR_DECOMPOSE_BEGIN_ \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wparentheses\"")
#define QOR_DECOMPOSE_END_ _Pragma("GCC diagnostic pop")
#define QOR_DECOMPOSE_(...) (::qor::harness::Decomposer{} <= __VA_ARGS__)

#define QOR_CHK(...)                                                                           \
  do {                                                                                         \
    static constexpr auto qorCheckSite_ =                                                      \
        ::qor::harness::makeCheckSite(__FILE__, __LINE__, #__VA_ARGS__);                       \
    static_assert(qorCheckSite_.split.found, "QOR_CHK needs one comparison at its top level"); \
    QOR_DECOMPOSE_BEGIN_                                                                       \
    static_assert(qorCheckSite_.split.comparison ==                                            \
                      ::qor::harness::ComparisonOf<decltype(QOR_DECOMPOSE_(__VA_ARGS__))>,     \
                  "QOR_CHK split its text at another operator than the one that compares");    \
    QOR_AT(::qor::harness::verifyCheck(qorCheckSite_, QOR_DECOMPOSE_(__VA_ARGS__)));           \
    QOR_DECOMPOSE_END_                                                                         \
  } while (false)
