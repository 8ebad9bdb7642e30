// How a check takes its expression apart: `Decomposer{} <= a op b` captures the left operand,
// the comparison captures the right one, and the result holds both values and the outcome.
// Numbers compare as C++ compares them, but integers by their mathematical value whatever their
// signedness, and floating values by IEEE's rules: a NaN fails every comparison except !=. A
// pointer compares with a null pointer constant, an ordering (a <=> b) with 0, as C++ allows; two
// character pointers (a string literal among them) are refused: they would compare addresses.
#pragma once

#include <compare>
#include <concepts>
#include <cstdint>
#include <type_traits>

#include "qor/harness/check/detail/expression_text.hpp"
#include "qor/harness/check/detail/int128.hpp"
#include "qor/harness/check/operand_text.hpp"

#include "qor/runtime/detail/system_macros_push.hpp"

namespace qor::harness {

namespace detail {

// Integers, characters and bool compare by their mathematical value.
template <class T>
concept IntegerValue = AnyInteger<T>;

template <class T>
constexpr auto integerValue(T value) noexcept {
  if constexpr (std::same_as<T, bool>) {
    return static_cast<int>(value);
  } else if constexpr (std::same_as<T, char>) {
    return value;  // char keeps its own signedness
  } else if constexpr (std::same_as<T, char8_t>) {
    return static_cast<unsigned char>(value);
  } else if constexpr (std::same_as<T, char16_t>) {
    return static_cast<std::uint_least16_t>(value);
  } else if constexpr (std::same_as<T, char32_t>) {
    return static_cast<std::uint_least32_t>(value);
  } else if constexpr (std::same_as<T, wchar_t>) {
    return static_cast<std::make_signed_t<wchar_t>>(value);
  } else {
    return value;
  }
}

template <class A, class B>
constexpr bool integersEqual(A a, B b) noexcept {
  if constexpr (isSignedInteger<A> == isSignedInteger<B>) {
    return a == b;
  } else if constexpr (isSignedInteger<A>) {
    return a >= 0 && asUnsigned(a) == b;
  } else {
    return b >= 0 && a == asUnsigned(b);
  }
}

template <class A, class B>
constexpr bool integerLess(A a, B b) noexcept {
  if constexpr (isSignedInteger<A> == isSignedInteger<B>) {
    return a < b;
  } else if constexpr (isSignedInteger<A>) {
    return a < 0 || asUnsigned(a) < b;
  } else {
    return b >= 0 && a < asUnsigned(b);
  }
}

// A conversion that is left out where the type already is the one wanted, so that strict
// warnings see neither an implicit conversion nor a useless cast.
template <class To, class From>
constexpr To convertTo(From value) noexcept {
  if constexpr (std::same_as<To, From>) {
    return value;
  } else {
    return static_cast<To>(value);
  }
}

// Numbers, the 128-bit integers among them.
template <class T>
concept NumberValue = std::is_arithmetic_v<T> || Integer128<T>;

// Two numbers of one floating type, by IEEE's rules. Equality is written with <= and >=, which
// give the same outcome (a NaN equals nothing, -0.0 equals 0.0) and which -Wfloat-equal does not
// flag on the test author's behalf.
template <Comparison Op, class T>
constexpr bool compareFloating(T a, T b) noexcept {
  if constexpr (Op == Comparison::Equal) {
    return a <= b && a >= b;
  } else if constexpr (Op == Comparison::NotEqual) {
    return !(a <= b && a >= b);
  } else if constexpr (Op == Comparison::Less) {
    return a < b;
  } else if constexpr (Op == Comparison::LessEqual) {
    return a <= b;
  } else if constexpr (Op == Comparison::Greater) {
    return a > b;
  } else {
    return a >= b;
  }
}

// The comparison as C++ spells it.
template <Comparison Op, class L, class R>
constexpr bool applyComparison(const L& left, const R& right) {
  if constexpr (Op == Comparison::Equal) {
    return static_cast<bool>(left == right);
  } else if constexpr (Op == Comparison::NotEqual) {
    return static_cast<bool>(left != right);
  } else if constexpr (Op == Comparison::Less) {
    return static_cast<bool>(left < right);
  } else if constexpr (Op == Comparison::LessEqual) {
    return static_cast<bool>(left <= right);
  } else if constexpr (Op == Comparison::Greater) {
    return static_cast<bool>(left > right);
  } else {
    return static_cast<bool>(left >= right);
  }
}

// An ordering against a literal 0, the only operand C++ compares it with; `reversed` when the
// 0 stands on the left.
// <compare>'s named comparisons, as `ordering < 0` in the test author's code would pass a literal
// 0 that -Wzero-as-null-pointer-constant flags here.
template <Comparison Op, class Ordering>
constexpr bool compareWithZero(const Ordering& ordering, bool reversed) {
  if constexpr (Op == Comparison::Equal) {
    return std::is_eq(ordering);
  } else if constexpr (Op == Comparison::NotEqual) {
    return std::is_neq(ordering);
  } else if constexpr (Op == Comparison::Less) {
    return reversed ? std::is_gt(ordering) : std::is_lt(ordering);
  } else if constexpr (Op == Comparison::LessEqual) {
    return reversed ? std::is_gteq(ordering) : std::is_lteq(ordering);
  } else if constexpr (Op == Comparison::Greater) {
    return reversed ? std::is_lt(ordering) : std::is_gt(ordering);
  } else {
    return reversed ? std::is_lteq(ordering) : std::is_gteq(ordering);
  }
}

template <class T>
concept PointerValue = std::is_pointer_v<T> || std::is_member_pointer_v<T>;

// A pointer to characters, or an array of them (a string literal among them), which a
// comparison turns into a pointer.
template <class T>
concept CharacterPointer = std::is_pointer_v<std::decay_t<T>> &&
    CharacterType<std::remove_cv_t<std::remove_pointer_t<std::decay_t<T>>>>;

// Two character pointers compare their addresses, never their text, which is seldom what a
// check means and reads as if the text were equal when the report shows both as strings.
template <class Left, class Right>
constexpr void refuseComparedTextAddresses() noexcept {
  static_assert(!(CharacterPointer<Left> && CharacterPointer<Right>),
                "a check does not compare a character pointer with a string literal or another "
                "character pointer: that compares addresses, not text. Compare the text as "
                "std::string_view(p) == \"text\", or the addresses as "
                "static_cast<const void*>(p) == static_cast<const void*>(q)");
}

// An array as C++ compares it: the pointer to its first element. Anything else as it is.
template <class T>
constexpr decltype(auto) asCompared(const T& value) noexcept {
  if constexpr (std::is_array_v<T>) {
    return static_cast<const std::remove_extent_t<T>*>(value);
  } else {
    return (value);
  }
}

template <Comparison Op, class L, class R>
constexpr bool compare(const L& left, const R& right) {
  if constexpr (std::is_array_v<L> || std::is_array_v<R>) {
    return compare<Op>(asCompared(left), asCompared(right));
  } else if constexpr (IntegerValue<L> && IntegerValue<R>) {
    const auto a = integerValue(left);
    const auto b = integerValue(right);
    if constexpr (Op == Comparison::Equal) {
      return integersEqual(a, b);
    } else if constexpr (Op == Comparison::NotEqual) {
      return !integersEqual(a, b);
    } else if constexpr (Op == Comparison::Less) {
      return integerLess(a, b);
    } else if constexpr (Op == Comparison::LessEqual) {
      return !integerLess(b, a);
    } else if constexpr (Op == Comparison::Greater) {
      return integerLess(b, a);
    } else {
      return !integerLess(a, b);
    }
  } else if constexpr (PointerValue<L> && std::integral<R>) {
    // The code compiled as written, so the integer was a null pointer constant (0, NULL).
    return applyComparison<Op>(left, nullptr);
  } else if constexpr (std::integral<L> && PointerValue<R>) {
    return applyComparison<Op>(nullptr, right);
  } else if constexpr (OrderingType<L> && std::integral<R>) {
    // C++ compares the result of a three-way comparison with a literal 0 only.
    return compareWithZero<Op>(left, false);
  } else if constexpr (std::integral<L> && OrderingType<R>) {
    return compareWithZero<Op>(right, true);
  } else if constexpr (NumberValue<L> && NumberValue<R>) {
    // A floating value and a number: both in the type C++ would compare them in, converted in
    // plain sight.
    using Common = std::common_type_t<L, R>;
    return compareFloating<Op>(convertTo<Common>(left), convertTo<Common>(right));
  } else {
    return applyComparison<Op>(left, right);
  }
}

// Scalars (numbers, pointers, enums) are held by value, functions as pointers; anything else by
// reference to the operand, which lives until the check's full expression ends. An array stays
// an array, whatever it is compared with, so that its text ends where it does.
template <class T>
using Held = std::conditional_t<!std::is_array_v<T> && std::is_scalar_v<std::decay_t<const T>>,
                                std::decay_t<const T>, const T&>;

}  // namespace detail

// Two operands compared as written; `holds` is the outcome.
template <class Left, class Right, Comparison Op>
struct EvaluatedComparison {
  detail::Held<Left> left;
  detail::Held<Right> right;

  constexpr bool holds() const { return detail::compare<Op>(left, right); }
  constexpr explicit operator bool() const { return holds(); }
};

// What follows a whole comparison in an expression that chains operators (a == b == c,
// a < b & c) makes a unary check: these give the outcome as C++ would.
#define QOR_CHAINED_OPERATOR_(op)                                                   \
  template <class Left, class Right, Comparison Op, class Other>                    \
  constexpr auto operator op(const EvaluatedComparison<Left, Right, Op>& evaluated, \
                             const Other& other)                                    \
      ->decltype(static_cast<bool>(evaluated) op other) {                           \
    return static_cast<bool>(evaluated) op other;                                   \
  }
QOR_CHAINED_OPERATOR_(==)
QOR_CHAINED_OPERATOR_(!=)
QOR_CHAINED_OPERATOR_(<)
QOR_CHAINED_OPERATOR_(<=)
QOR_CHAINED_OPERATOR_(>)
QOR_CHAINED_OPERATOR_(>=)
QOR_CHAINED_OPERATOR_(&)
QOR_CHAINED_OPERATOR_(|)
QOR_CHAINED_OPERATOR_(^)
#undef QOR_CHAINED_OPERATOR_

// The left operand, captured by `Decomposer{} <= expr`; the comparison that follows captures
// the right one. Any other operator that follows gives its plain result: a unary check.
template <class Left>
struct CapturedLeft {
  detail::Held<Left> value;

  template <class Right>
  constexpr EvaluatedComparison<Left, Right, Comparison::Equal> operator==(
      const Right& right) const {
    detail::refuseComparedTextAddresses<Left, Right>();
    return {value, right};
  }
  template <class Right>
  constexpr EvaluatedComparison<Left, Right, Comparison::NotEqual> operator!=(
      const Right& right) const {
    detail::refuseComparedTextAddresses<Left, Right>();
    return {value, right};
  }
  template <class Right>
  constexpr EvaluatedComparison<Left, Right, Comparison::Less> operator<(const Right& right) const {
    detail::refuseComparedTextAddresses<Left, Right>();
    return {value, right};
  }
  template <class Right>
  constexpr EvaluatedComparison<Left, Right, Comparison::LessEqual> operator<=(
      const Right& right) const {
    detail::refuseComparedTextAddresses<Left, Right>();
    return {value, right};
  }
  template <class Right>
  constexpr EvaluatedComparison<Left, Right, Comparison::Greater> operator>(
      const Right& right) const {
    detail::refuseComparedTextAddresses<Left, Right>();
    return {value, right};
  }
  template <class Right>
  constexpr EvaluatedComparison<Left, Right, Comparison::GreaterEqual> operator>=(
      const Right& right) const {
    detail::refuseComparedTextAddresses<Left, Right>();
    return {value, right};
  }
  template <class Right>
  constexpr auto operator&(const Right& right) const -> decltype(value & right) {
    return value & right;
  }
  template <class Right>
  constexpr auto operator|(const Right& right) const -> decltype(value | right) {
    return value | right;
  }
  template <class Right>
  constexpr auto operator^(const Right& right) const -> decltype(value ^ right) {
    return value ^ right;
  }
  constexpr explicit operator bool() const requires requires(const detail::Held<Left>& v) {
    static_cast<bool>(v);
  }
  {
    if constexpr (std::is_array_v<Left>) {
      // As C++ tests an array: its address.
      return static_cast<bool>(static_cast<std::decay_t<Left>>(value));
    } else {
      return static_cast<bool>(value);
    }
  }
};

// "<=" binds tighter than every comparison but looser than arithmetic, so in
// `Decomposer{} <= a - b < c` it takes the whole left operand `a - b`.
struct Decomposer {
  template <class Left>
  constexpr CapturedLeft<Left> operator<=(const Left& left) const {
    return {left};
  }
};

}  // namespace qor::harness

#include "qor/runtime/detail/system_macros_pop.hpp"
