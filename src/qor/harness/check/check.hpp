// The checks on values: QOR_CHK(expr) and QOR_REQUIRE(expr) on a comparison of any two values
// that can be compared and shown, or on anything that converts to bool, and
// QOR_CHK_NEAR(actual, expected, tolerance). Each operand is evaluated once
// (detail/decompose.hpp says how values compare). A failure is reported with the check's
// position, its text as written in the source and its operands' values; QOR_CHK lets the test
// go on, QOR_REQUIRE ends it. Checks may fail on any thread; a QOR_REQUIRE ends the test only on
// the test's own thread, and elsewhere reports and lets its thread go on. A check keeps no frame:
// it marks its line in the caller's.
#pragma once

#include <cstdint>
#include <string_view>

#include "qor/harness/check/detail/check_report.hpp"
#include "qor/harness/check/detail/check_site.hpp"
#include "qor/harness/check/detail/decompose.hpp"
#include "qor/harness/check/detail/near.hpp"
#include "qor/runtime/frames.hpp"

#include "qor/runtime/detail/system_macros_push.hpp"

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

template <class Left, class Right, Comparison Op>
[[gnu::cold, gnu::noinline]] void failComparison(
    const CheckSite& site, bool fatal, const EvaluatedComparison<Left, Right, Op>& evaluated) {
  reportComparisonFailure(site, fatal, Op, ::qor::harness::valueText(evaluated.left),
                          ::qor::harness::valueText(evaluated.right));
}

// Out of line, so that a passing QOR_CHK_NEAR leaves no value text code at its call site.
template <class Actual, class Expected, class Tolerance>
[[gnu::cold, gnu::noinline]] void failNear(const CheckSite& site, std::string_view actualText,
                                           std::string_view expectedText,
                                           std::string_view toleranceText, Actual actual,
                                           Expected expected, Tolerance tolerance) {
  reportNearFailure(site, actualText, expectedText, toleranceText,
                    ::qor::harness::valueText(actual), ::qor::harness::valueText(expected),
                    ::qor::harness::valueText(tolerance));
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
      reportUnaryFailure(site, fatal);
    }
  }
}

// QOR_CHK_NEAR: |actual - expected| <= tolerance, measured in the operands' own precision
// (detail/near.hpp). Equal values hold (infinities included); a NaN anywhere fails.
template <class Actual, class Expected, class Tolerance>
void verifyNear(const CheckSite& site, std::string_view actualText, std::string_view expectedText,
                std::string_view toleranceText, const Actual& actual, const Expected& expected,
                const Tolerance& tolerance) {
  static_assert(
      detail::NearNumber<Actual> && detail::NearNumber<Expected> && detail::NearNumber<Tolerance>,
      "QOR_CHK_NEAR compares numbers");
  if (detail::isNear(actual, expected, tolerance)) [[likely]] {
    return;
  }
  detail::failNear(site, actualText, expectedText, toleranceText, actual, expected, tolerance);
}

}  // namespace qor::harness

// A check's site, made at compile time: __FILE__, the position and the text as written. Every
// check begins with its site, which counts it as evaluated.
#define QOR_CHECK_SITE_(name, macroName, argumentsText, text)                                     \
  static constexpr ::qor::harness::CheckSite name = ::qor::harness::makeCheckSite(                \
      __FILE__, QOR_CHECK_LINE_(), QOR_CHECK_EXPRESSION_COLUMN_(macroName, argumentsText), text); \
  ::qor::harness::countCheck()

// `Decomposer{} <= a == b` is meant as written; GCC's parentheses warning would ask otherwise.
#define QOR_DECOMPOSE_BEGIN_ \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wparentheses\"")
#define QOR_DECOMPOSE_END_ _Pragma("GCC diagnostic pop")
#define QOR_DECOMPOSE_(...) (::qor::harness::Decomposer{} <= __VA_ARGS__)

// Every check takes its text with # in the macro the test author wrote, before any macro in it
// is expanded, so that `errno == EINVAL` reads as written and its column lies inside the check.
#define QOR_CHECK_(macroName, fatal, text, ...)                                             \
  do {                                                                                      \
    QOR_CHECK_SITE_(qorCheckSite_, macroName, text, text);                                  \
    QOR_DECOMPOSE_BEGIN_                                                                    \
    QOR_AT(::qor::harness::verifyCheck(qorCheckSite_, fatal, QOR_DECOMPOSE_(__VA_ARGS__))); \
    QOR_DECOMPOSE_END_                                                                      \
  } while (false)

// A failed check is reported and the test goes on.
#define QOR_CHK(...) QOR_CHECK_("QOR_CHK", false, #__VA_ARGS__, __VA_ARGS__)
// A failed check is reported and the test ends at once (on the test's own thread).
#define QOR_REQUIRE(...) QOR_CHECK_("QOR_REQUIRE", true, #__VA_ARGS__, __VA_ARGS__)

// Holds when |actual - expected| <= tolerance; a NaN anywhere fails it.
#define QOR_CHK_NEAR(actual, expected, tolerance)                                              \
  do {                                                                                         \
    QOR_CHECK_SITE_(qorCheckSite_, "QOR_CHK_NEAR", #actual ", " #expected ", " #tolerance,     \
                    #actual " is within " #tolerance " of " #expected);                        \
    QOR_AT(::qor::harness::verifyNear(qorCheckSite_, #actual, #expected, #tolerance, (actual), \
                                      (expected), (tolerance)));                               \
  } while (false)

#include "qor/runtime/detail/system_macros_pop.hpp"
