// The checks: QOR_CHK(expr) and QOR_REQUIRE(expr) on a comparison of any two values that can be
// compared and shown, or on anything that converts to bool; QOR_CHK_RAISES(expr, Type) and
// QOR_CHK_NEAR(actual, expected, tolerance). Each operand is evaluated once (detail/decompose.hpp
// says how values compare). A failure is reported with the check's position, its text as
// written in the source and its operands' values; QOR_CHK lets the test go on, QOR_REQUIRE ends
// it. Checks may fail on any thread. A check keeps no frame: it marks its line in the caller's.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "qor/harness/check/check_failure.hpp"
#include "qor/harness/check/detail/check_report.hpp"
#include "qor/harness/check/detail/check_site.hpp"
#include "qor/harness/check/detail/decompose.hpp"
#include "qor/harness/check/operand_text.hpp"
#include "qor/runtime/frames.hpp"

namespace qor::harness {

namespace detail {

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
template <class Left, class Right, Comparison Op>
[[gnu::cold, gnu::noinline]] void failComparison(
    const CheckSite& site, bool fatal, const EvaluatedComparison<Left, Right, Op>& evaluated) {
  const bool splits = site.split.isComparison && site.split.comparison == Op;
  CheckFailure failure = site.failure(fatal, splits);
  if (!splits) {
    addOperand(failure, "left operand", evaluated.left);
    addOperand(failure, "right operand", evaluated.right);
  } else {
    if (!site.left.isNumberLiteral) {
      addOperand(failure, site.leftText(), evaluated.left);
    }
    if (!site.right.isNumberLiteral) {
      addOperand(failure, site.rightText(), evaluated.right);
    }
  }
  reportCheckFailure(std::move(failure));
}

// The report of a failed unary check: the whole expression was false.
[[gnu::cold, gnu::noinline]] inline void failUnary(const CheckSite& site, bool fatal) {
  CheckFailure failure = site.failure(fatal, false);
  addPlainOperand(failure, site.expression, "false");
  reportCheckFailure(std::move(failure));
}

}  // namespace detail

template <class Outcome>
void verifyCheck(const CheckSite& site, bool fatal, const Outcome& outcome) {
  if constexpr (detail::IsComparison<Outcome>) {
    if (!outcome.holds()) [[unlikely]] {
      detail::failComparison(site, fatal, outcome);
    }
  } else {
    static_assert(detail::ConvertsToBool<Outcome>,
                  "a check needs a comparison, or an expression that converts to bool");
    if (!static_cast<bool>(outcome)) [[unlikely]] {
      detail::failUnary(site, fatal);
    }
  }
}

// The report of a failed QOR_CHK_RAISES: something else was raised (inside its handler), or
// nothing was.
[[gnu::cold, gnu::noinline]] inline void failRaises(const CheckSite& site, bool raisedOther) {
  if (raisedOther) {
    rethrowIfTestAborted();
  }
  CheckFailure failure = site.failure(false, false);
  if (raisedOther) {
    addRaisedOperand(failure);
  } else {
    addPlainOperand(failure, "nothing", "raised");
  }
  reportCheckFailure(std::move(failure));
}

// QOR_CHK_NEAR: |actual - expected| <= tolerance. Equal values hold (infinities included); a NaN
// anywhere fails.
template <class Actual, class Expected, class Tolerance>
void verifyNear(const CheckSite& site, std::string_view actualText, std::string_view expectedText,
                std::string_view toleranceText, const Actual& actual, const Expected& expected,
                const Tolerance& tolerance) {
  static_assert(std::is_arithmetic_v<Actual> && std::is_arithmetic_v<Expected> &&
                    std::is_arithmetic_v<Tolerance>,
                "QOR_CHK_NEAR compares numbers");
  const auto a = static_cast<double>(actual);
  const auto b = static_cast<double>(expected);
  const double distance = a < b ? b - a : a - b;
  if (a == b || distance <= static_cast<double>(tolerance)) [[likely]] {
    return;
  }
  CheckFailure failure = site.failure(false, false);
  addOperand(failure, actualText, actual);
  addOperand(failure, expectedText, expected);
  addOperand(failure, toleranceText, tolerance);
  reportCheckFailure(std::move(failure));
}

}  // namespace qor::harness

// `Decomposer{} <= a == b` is meant as written; GCC's parentheses warning would ask otherwise.
#define QOR_DECOMPOSE_BEGIN_ \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wparentheses\"")
#define QOR_DECOMPOSE_END_ _Pragma("GCC diagnostic pop")
#define QOR_DECOMPOSE_(...) (::qor::harness::Decomposer{} <= __VA_ARGS__)

// Every check takes its text with # in the macro the test author wrote, before any macro in it
// is expanded, so that `errno == EINVAL` reads as written and its column lies inside the check.
#define QOR_CHECK_(macroName, fatal, text, ...)                                              \
  do {                                                                                       \
    static constexpr ::qor::harness::CheckSite qorCheckSite_ = ::qor::harness::makeCheckSite( \
        __FILE__, QOR_CHECK_LINE_(), QOR_CHECK_EXPRESSION_COLUMN_(macroName, text), text);    \
    QOR_DECOMPOSE_BEGIN_                                                                     \
    QOR_AT(::qor::harness::verifyCheck(qorCheckSite_, fatal, QOR_DECOMPOSE_(__VA_ARGS__)));  \
    QOR_DECOMPOSE_END_                                                                       \
  } while (false)

// A failed check is reported and the test goes on.
#define QOR_CHK(...) QOR_CHECK_("QOR_CHK", false, #__VA_ARGS__, __VA_ARGS__)
// A failed check is reported and the test ends at once (on the test's own thread).
#define QOR_REQUIRE(...) QOR_CHECK_("QOR_REQUIRE", true, #__VA_ARGS__, __VA_ARGS__)

// The texts of a raises-check and a near-check: the arguments as written, joined with the words
// of the check, and the whole arguments' text for the column.
#define QOR_RAISES_TEXT_(expression, type) expression " raises " type

// Holds when evaluating `expression` raises `Type` (or a type derived from it). `expression` may
// be a throw-expression, and `Type` may be const.
#define QOR_CHK_RAISES(expression, ...)                                                        \
  QOR_RAISES_CHECK_("QOR_CHK_RAISES", #expression ", " #__VA_ARGS__,                           \
                    QOR_RAISES_TEXT_(#expression, #__VA_ARGS__), expression, __VA_ARGS__)
#define QOR_RAISES_CHECK_(macroName, argumentsText, text, expression, ...)                     \
  do {                                                                                         \
    static constexpr ::qor::harness::CheckSite qorCheckSite_ = ::qor::harness::makeCheckSite(   \
        __FILE__, QOR_CHECK_LINE_(), QOR_CHECK_EXPRESSION_COLUMN_(macroName, argumentsText),   \
        text, false);                                                                          \
    using QorRaisedType_ = __VA_ARGS__;                                                        \
    bool qorRaised_ = false;                                                                   \
    try {                                                                                      \
      QOR_AT(static_cast<void>(expression));                                                   \
    } catch (const QorRaisedType_&) {                                                          \
      qorRaised_ = true;                                                                       \
    } catch (...) {                                                                            \
      qorRaised_ = true;                                                                       \
      QOR_AT(::qor::harness::failRaises(qorCheckSite_, true));                                 \
    }                                                                                          \
    if (!qorRaised_) {                                                                         \
      QOR_AT(::qor::harness::failRaises(qorCheckSite_, false));                                \
    }                                                                                          \
  } while (false)

// Holds when |actual - expected| <= tolerance; a NaN anywhere fails it.
#define QOR_CHK_NEAR(actual, expected, tolerance)                                              \
  do {                                                                                         \
    static constexpr ::qor::harness::CheckSite qorCheckSite_ = ::qor::harness::makeCheckSite(   \
        __FILE__, QOR_CHECK_LINE_(),                                                           \
        QOR_CHECK_EXPRESSION_COLUMN_("QOR_CHK_NEAR", #actual ", " #expected ", " #tolerance),  \
        #actual " is within " #tolerance " of " #expected, false);                             \
    QOR_AT(::qor::harness::verifyNear(qorCheckSite_, #actual, #expected, #tolerance, (actual), \
                                      (expected), (tolerance)));                               \
  } while (false)
