// QOR_CHK_THAT(value, matcher) and QOR_REQUIRE_THAT(value, matcher): hold when the matcher
// matches the value. A matcher is any value with `bool match(const T&) const` and
// `std::string describe() const`: those of qor/harness/matchers.hpp, their compositions, or a
// type of one's own. Inside the check the matchers of namespace qor::match are named without
// their namespace, and so are its operators, which compose a matcher of one's own too. The value
// and the matcher are evaluated once, in one full expression, so that a matcher may hold views
// of temporaries. A failure reads "<value> matches <matcher>" as written, at the value's first
// character, then "<value> was <its text>" and "wanted: <the matcher's description>".
// QOR_REQUIRE_THAT ends the test as QOR_REQUIRE does. Safe on any thread, as every check is, when
// the matcher's own match and describe are.
#pragma once

#include <concepts>
#include <string>
#include <string_view>

#include "qor/harness/check/check.hpp"

// The matchers' namespace, which every QOR_CHK_THAT opens (qor/harness/matchers.hpp fills it).
namespace qor::match {}

namespace qor::harness {

// A matcher: something that says what it wants.
template <class M>
concept Matcher = requires(const M& matcher) {
  std::string(matcher.describe());
};

// A matcher that takes a value of type T.
template <class M, class T>
concept MatcherOf = Matcher<M> && requires(const M& matcher, const T& value) {
  { matcher.match(value) } -> std::convertible_to<bool>;
};

namespace detail {

// Out of line, so that a passing QOR_CHK_THAT leaves no text code at its call site.
template <class Value, class M>
[[gnu::cold, gnu::noinline]] void failThat(const CheckSite& site, bool fatal,
                                           std::string_view valueExpression, const Value& value,
                                           const M& matcher) {
  reportMatchFailure(site, fatal, valueExpression, ::qor::harness::valueText(value),
                     std::string(matcher.describe()));
}

}  // namespace detail

template <class Value, class M>
void verifyThat(const CheckSite& site, bool fatal, std::string_view valueExpression,
                const Value& value, const M& matcher) {
  static_assert(Matcher<M>,
                "QOR_CHK_THAT needs a matcher: a value with std::string describe() const and "
                "bool match(const T&) const");
  static_assert(MatcherOf<M, Value>, "the matcher has no match() that takes this value");
  if (!static_cast<bool>(matcher.match(value))) [[unlikely]] {
    detail::failThat(site, fatal, valueExpression, value, matcher);
  }
}

}  // namespace qor::harness

#define QOR_THAT_CHECK_(macroName, fatal, valueSource, matcherSource, value, ...)              \
  do {                                                                                         \
    QOR_CHECK_SITE_(qorCheckSite_, macroName, valueSource ", " matcherSource,                  \
                    valueSource " matches " matcherSource);                                    \
    using namespace ::qor::match;                                                              \
    QOR_AT(::qor::harness::verifyThat(qorCheckSite_, fatal, valueSource, value, __VA_ARGS__)); \
  } while (false)

// A check that the matcher matches the value; a failure is reported and the test goes on.
#define QOR_CHK_THAT(value, ...) \
  QOR_THAT_CHECK_("QOR_CHK_THAT", false, #value, #__VA_ARGS__, (value), (__VA_ARGS__))
// A check that the matcher matches the value; a failure ends the test at once (on the test's own
// thread).
#define QOR_REQUIRE_THAT(value, ...) \
  QOR_THAT_CHECK_("QOR_REQUIRE_THAT", true, #value, #__VA_ARGS__, (value), (__VA_ARGS__))
