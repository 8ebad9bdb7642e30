// QOR_CHK_FALSE(expr) and QOR_REQUIRE_FALSE(expr): hold when expr is false, taken apart as
// QOR_CHK takes its expression. A failure reads as the negation of what was written, "!(a == b)",
// placed at the comparison's operator (or the expression's first character), with the lines of
// the expression inside: "a was 1" for each operand of a comparison that held, or
// "<expr> was true". QOR_REQUIRE_FALSE ends the test as QOR_REQUIRE does. Safe on any thread, as
// every check is.
#pragma once

#include "qor/harness/check/check.hpp"

// Names of this file that system headers may define as macros, set aside until its end (a
// macro checked before #undef does not count as unused).
#pragma push_macro("Comparison")
#ifdef Comparison
#undef Comparison
#endif

namespace qor::harness {

namespace detail {

template <class Left, class Right, Comparison Op>
[[gnu::cold, gnu::noinline]] void failNegatedComparison(
    const CheckSite& site, bool fatal, const EvaluatedComparison<Left, Right, Op>& evaluated) {
  reportNegatedComparisonFailure(site, fatal, Op, ::qor::harness::valueText(evaluated.left),
                                 ::qor::harness::valueText(evaluated.right));
}

}  // namespace detail

template <class Outcome>
void verifyFalse(const CheckSite& site, bool fatal, const Outcome& outcome) {
  if constexpr (detail::IsComparison<Outcome>) {
    if (outcome.holds()) [[unlikely]] {
      detail::failNegatedComparison(site, fatal, outcome);
    }
  } else {
    static_assert(detail::ConvertsToBool<Outcome>,
                  "a check needs a comparison, or an expression that converts to bool");
    if (static_cast<bool>(outcome)) [[unlikely]] {
      reportNegatedUnaryFailure(site, fatal);
    }
  }
}

}  // namespace qor::harness

// The site's text is "!(<expr>)"; its column is measured on <expr> as written.
#define QOR_FALSE_CHECK_(macroName, fatal, text, ...)                                       \
  do {                                                                                      \
    QOR_CHECK_SITE_(qorCheckSite_, macroName, text, "!(" text ")");                         \
    QOR_DECOMPOSE_BEGIN_                                                                    \
    QOR_AT(::qor::harness::verifyFalse(qorCheckSite_, fatal, QOR_DECOMPOSE_(__VA_ARGS__))); \
    QOR_DECOMPOSE_END_                                                                      \
  } while (false)

// A check that expr is false; a failure is reported and the test goes on.
#define QOR_CHK_FALSE(...) QOR_FALSE_CHECK_("QOR_CHK_FALSE", false, #__VA_ARGS__, __VA_ARGS__)
// A check that expr is false; a failure ends the test at once (on the test's own thread).
#define QOR_REQUIRE_FALSE(...) \
  QOR_FALSE_CHECK_("QOR_REQUIRE_FALSE", true, #__VA_ARGS__, __VA_ARGS__)

#pragma pop_macro("Comparison")
