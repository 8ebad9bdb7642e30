// The checks: QOR_CHK(expr) and QOR_REQUIRE(expr) on a comparison of any two values that can be
// compared and shown, or on anything that converts to bool; QOR_CHK_RAISES(expr, Type) and
// QOR_CHK_NEAR(actual, expected, tolerance). Each operand is evaluated once; numbers compare
// as C++ compares them, but integers by their mathematical value whatever their signedness,
// and floating values by IEEE's rules: a NaN fails every comparison except !=, which it holds.
// A failure records the site's message and the operand lines and reports it; QOR_CHK lets the
// test go on, QOR_REQUIRE ends it. A check keeps no frame: it marks its line in the caller's.
#pragma once

#include <concepts>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "qor/harness/check/detail/check_report.hpp"
#include "qor/harness/check/detail/check_site.hpp"
#include "qor/harness/check/operand_text.hpp"
#include "qor/runtime/frames.hpp"

namespace qor::harness {

// --- Comparisons -------------------------------------------------------------------------------

namespace check_detail {

template <class T>
concept CharacterType = std::same_as<T, char> || std::same_as<T, wchar_t> ||
    std::same_as<T, char8_t> || std::same_as<T, char16_t> || std::same_as<T, char32_t>;

// Integers, characters and bool compare by their mathematical value.
template <class T>
concept IntegerValue = std::integral<T>;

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
  if constexpr (std::is_signed_v<A> == std::is_signed_v<B>) {
    return a == b;
  } else if constexpr (std::is_signed_v<A>) {
    return a >= 0 && static_cast<std::make_unsigned_t<A>>(a) == b;
  } else {
    return b >= 0 && a == static_cast<std::make_unsigned_t<B>>(b);
  }
}

template <class A, class B>
constexpr bool integerLess(A a, B b) noexcept {
  if constexpr (std::is_signed_v<A> == std::is_signed_v<B>) {
    return a < b;
  } else if constexpr (std::is_signed_v<A>) {
    return a < 0 || static_cast<std::make_unsigned_t<A>>(a) < b;
  } else {
    return b >= 0 && a < static_cast<std::make_unsigned_t<B>>(b);
  }
}

template <Comparison Op, class L, class R>
constexpr bool compare(const L& left, const R& right) {
  if constexpr (IntegerValue<L> && IntegerValue<R>) {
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
  } else if constexpr (Op == Comparison::Equal) {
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

// Scalars (numbers, pointers, enums) are held by value, arrays as pointers; anything else by
// reference to the operand, which lives until the check's full expression ends.
template <class T>
using Held =
    std::conditional_t<std::is_scalar_v<std::decay_t<const T>>, std::decay_t<const T>, const T&>;

}  // namespace check_detail

// Two operands compared as written; `holds` is the outcome.
template <class Left, class Right, Comparison Op>
struct EvaluatedComparison {
  static constexpr Comparison comparison = Op;
  check_detail::Held<Left> left;
  check_detail::Held<Right> right;

  constexpr bool holds() const { return check_detail::compare<Op>(left, right); }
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
  check_detail::Held<Left> value;

  template <class Right>
  constexpr EvaluatedComparison<Left, Right, Comparison::Equal> operator==(
      const Right& right) const {
    return {value, right};
  }
  template <class Right>
  constexpr EvaluatedComparison<Left, Right, Comparison::NotEqual> operator!=(
      const Right& right) const {
    return {value, right};
  }
  template <class Right>
  constexpr EvaluatedComparison<Left, Right, Comparison::Less> operator<(const Right& right) const {
    return {value, right};
  }
  template <class Right>
  constexpr EvaluatedComparison<Left, Right, Comparison::LessEqual> operator<=(
      const Right& right) const {
    return {value, right};
  }
  template <class Right>
  constexpr EvaluatedComparison<Left, Right, Comparison::Greater> operator>(
      const Right& right) const {
    return {value, right};
  }
  template <class Right>
  constexpr EvaluatedComparison<Left, Right, Comparison::GreaterEqual> operator>=(
      const Right& right) const {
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
  constexpr explicit operator bool() const requires requires(const check_detail::Held<Left>& v) {
    static_cast<bool>(v);
  }
  { return static_cast<bool>(value); }
};

// "<=" binds tighter than every comparison but looser than arithmetic, so in
// `Decomposer{} <= a - b < c` it takes the whole left operand `a - b`.
struct Decomposer {
  template <class Left>
  constexpr CapturedLeft<Left> operator<=(const Left& left) const {
    return {left};
  }
};

template <class Evaluated>
inline constexpr Comparison ComparisonOf = std::remove_cvref_t<Evaluated>::comparison;

namespace check_detail {

template <class T>
inline constexpr bool IsComparison = false;
template <class Left, class Right, Comparison Op>
inline constexpr bool IsComparison<EvaluatedComparison<Left, Right, Op>> = true;

template <class T>
concept ConvertsToBool = requires(const T& outcome) {
  static_cast<bool>(outcome);
};

// The report of a failed comparison. When the text splits at the operator the compiler used,
// each operand line names its text; otherwise no text could be named for certain, and the
// lines say "left operand" and "right operand" at the expression's first column.
template <std::size_t Capacity, class Left, class Right, Comparison Op>
[[gnu::cold, gnu::noinline]] void failComparison(
    const CheckSite<Capacity>& site, bool fatal,
    const EvaluatedComparison<Left, Right, Op>& evaluated) {
  const bool splits = site.split.isComparison && site.split.comparison == Op;
  beginCheckFailure({site.file(), site.line, splits ? site.messageColumn() : site.expressionColumn,
                     site.expression(), splits ? site.message() : std::string_view{}, fatal});
  if (splits) {
    if (!site.left.isNumberLiteral) {
      ValueText out = addOperand(site.leftText());
      writeValue(out, evaluated.left);
    }
    if (!site.right.isNumberLiteral) {
      ValueText out = addOperand(site.rightText());
      writeValue(out, evaluated.right);
    }
  } else {
    ValueText left = addOperand("left operand");
    writeValue(left, evaluated.left);
    ValueText right = addOperand("right operand");
    writeValue(right, evaluated.right);
  }
  endCheckFailure();
}

// The report of a failed unary check: the whole expression was false.
template <std::size_t Capacity>
[[gnu::cold, gnu::noinline]] void failUnary(const CheckSite<Capacity>& site, bool fatal) {
  beginCheckFailure({site.file(), site.line, site.expressionColumn, site.expression(),
                     site.split.isComparison ? std::string_view{} : site.message(), fatal});
  addOperand(site.expression()).plain("false");
  endCheckFailure();
}

}  // namespace check_detail

template <std::size_t Capacity, class Outcome>
void verifyCheck(const CheckSite<Capacity>& site, bool fatal, const Outcome& outcome) {
  if constexpr (check_detail::IsComparison<Outcome>) {
    if (!outcome.holds()) [[unlikely]] {
      check_detail::failComparison(site, fatal, outcome);
    }
  } else {
    static_assert(check_detail::ConvertsToBool<Outcome>,
                  "a check needs a comparison, or an expression that converts to bool");
    if (!static_cast<bool>(outcome)) [[unlikely]] {
      check_detail::failUnary(site, fatal);
    }
  }
}

// The old entry of QOR_CHK, kept for callers that build a site by hand.
template <std::size_t Capacity, class Left, class Right, Comparison Op>
void verifyCheck(const CheckSite<Capacity>& site,
                 const EvaluatedComparison<Left, Right, Op>& evaluated) {
  verifyCheck(site, false, evaluated);
}

// The report of a failed QOR_CHK_RAISES: something else was raised (inside its handler), or
// nothing was.
template <std::size_t Capacity>
[[gnu::cold, gnu::noinline]] void failRaises(const CheckSite<Capacity>& site, bool raisedOther) {
  if (raisedOther) {
    rethrowIfTestAborted();
  }
  beginCheckFailure(
      {site.file(), site.line, site.expressionColumn, site.expression(), site.message(), false});
  if (raisedOther) {
    addUnexpectedExceptionOperand();
  } else {
    addOperand("nothing").plain("raised");
  }
  endCheckFailure();
}

// QOR_CHK_NEAR: |actual - expected| <= tolerance, NaN failing.
template <std::size_t Capacity, class Actual, class Expected, class Tolerance>
void verifyNear(const CheckSite<Capacity>& site, std::string_view actualText,
                std::string_view expectedText, std::string_view toleranceText, const Actual& actual,
                const Expected& expected, const Tolerance& tolerance) {
  static_assert(std::is_arithmetic_v<Actual> && std::is_arithmetic_v<Expected> &&
                    std::is_arithmetic_v<Tolerance>,
                "QOR_CHK_NEAR compares numbers");
  const double difference = static_cast<double>(actual) - static_cast<double>(expected);
  const double distance = difference < 0 ? -difference : difference;
  if (distance <= static_cast<double>(tolerance)) [[likely]] {
    return;
  }
  beginCheckFailure(
      {site.file(), site.line, site.expressionColumn, site.expression(), site.message(), false});
  ValueText actualOut = addOperand(actualText);
  writeValue(actualOut, actual);
  ValueText expectedOut = addOperand(expectedText);
  writeValue(expectedOut, expected);
  ValueText toleranceOut = addOperand(toleranceText);
  writeValue(toleranceOut, tolerance);
  endCheckFailure();
}

// The texts of QOR_CHK_RAISES and QOR_CHK_NEAR, joined at compile time.
template <std::size_t Size>
struct JoinedText {
  char text[Size]{};
  std::size_t length = 0;
  constexpr std::string_view view() const noexcept { return {text, length}; }
};

template <std::size_t... Sizes>
constexpr auto joinTexts(const char (&... pieces)[Sizes]) noexcept {
  JoinedText<(Sizes + ... + 0)> joined;
  const auto append = [&joined](const char* piece, std::size_t size) {
    for (std::size_t i = 0; i + 1 < size; ++i) {
      joined.text[joined.length++] = piece[i];
    }
  };
  (append(pieces, Sizes), ...);
  return joined;
}

// A site whose message column is the first character of its expression, for checks that do
// not compare (QOR_CHK_RAISES, QOR_CHK_NEAR).
template <std::size_t FileSize, std::size_t TextSize>
constexpr auto makeUnsplitCheckSite(const char (&file)[FileSize], std::int64_t line,
                                    std::int64_t expressionColumn,
                                    const JoinedText<TextSize>& expression) noexcept {
  auto site = buildCheckSite<FileSize + TextSize + check_site_detail::FixedTextCapacity>(
      std::string_view(file, FileSize - 1), line, expressionColumn, expression.view(),
      /*splits=*/false);
  return site;
}

}  // namespace qor::harness

// `Decomposer{} <= a == b` is meant as written; GCC's parentheses warning would ask otherwise.
#define QOR_DECOMPOSE_BEGIN_ \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wparentheses\"")
#define QOR_DECOMPOSE_END_ _Pragma("GCC diagnostic pop")
#define QOR_DECOMPOSE_(...) (::qor::harness::Decomposer{} <= __VA_ARGS__)

#define QOR_CHECK_(macroName, fatal, ...)                                                   \
  do {                                                                                      \
    static constexpr auto qorCheckSite_ = ::qor::harness::makeCheckSite(                    \
        __FILE__, QOR_CHECK_LINE_(), QOR_CHECK_EXPRESSION_COLUMN_(macroName, #__VA_ARGS__), \
        #__VA_ARGS__);                                                                      \
    QOR_DECOMPOSE_BEGIN_                                                                    \
    QOR_AT(::qor::harness::verifyCheck(qorCheckSite_, fatal, QOR_DECOMPOSE_(__VA_ARGS__))); \
    QOR_DECOMPOSE_END_                                                                      \
  } while (false)

// A failed check is reported and the test goes on.
#define QOR_CHK(...) QOR_CHECK_("QOR_CHK", false, __VA_ARGS__)
// A failed check is reported and the test ends at once.
#define QOR_REQUIRE(...) QOR_CHECK_("QOR_REQUIRE", true, __VA_ARGS__)

// Holds when evaluating `expression` raises `Type` (or a type derived from it).
#define QOR_CHK_RAISES(expression, ...)                                                \
  do {                                                                                 \
    static constexpr auto qorRaisesText_ =                                             \
        ::qor::harness::joinTexts(#expression, " raises ", #__VA_ARGS__);              \
    static constexpr auto qorCheckSite_ = ::qor::harness::makeUnsplitCheckSite(        \
        __FILE__, QOR_CHECK_LINE_(),                                                   \
        QOR_CHECK_EXPRESSION_COLUMN_("QOR_CHK_RAISES", #expression ", " #__VA_ARGS__), \
        qorRaisesText_);                                                               \
    bool qorRaised_ = false;                                                           \
    try {                                                                              \
      QOR_AT(static_cast<void>(expression));                                           \
    } catch (const __VA_ARGS__&) {                                                     \
      qorRaised_ = true;                                                               \
    } catch (...) {                                                                    \
      qorRaised_ = true;                                                               \
      QOR_AT(::qor::harness::failRaises(qorCheckSite_, true));                         \
    }                                                                                  \
    if (!qorRaised_) {                                                                 \
      QOR_AT(::qor::harness::failRaises(qorCheckSite_, false));                        \
    }                                                                                  \
  } while (false)

// Holds when |actual - expected| <= tolerance; a NaN anywhere fails it.
#define QOR_CHK_NEAR(actual, expected, tolerance)                                              \
  do {                                                                                         \
    static constexpr auto qorNearText_ =                                                       \
        ::qor::harness::joinTexts(#actual, " is within ", #tolerance, " of ", #expected);      \
    static constexpr auto qorCheckSite_ = ::qor::harness::makeUnsplitCheckSite(                \
        __FILE__, QOR_CHECK_LINE_(),                                                           \
        QOR_CHECK_EXPRESSION_COLUMN_("QOR_CHK_NEAR", #actual ", " #expected ", " #tolerance),  \
        qorNearText_);                                                                         \
    QOR_AT(::qor::harness::verifyNear(qorCheckSite_, #actual, #expected, #tolerance, (actual), \
                                      (expected), (tolerance)));                               \
  } while (false)
