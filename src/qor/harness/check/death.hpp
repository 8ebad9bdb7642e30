// The death checks. QOR_CHK_DIES(statement, "regex") holds when the statement, run in a child
// process, ends that process other than with exit status 0 (a non-zero exit status, an abort, a
// signal, an out-of-memory stop) and the child's standard error matches the regex (ECMAScript, a
// search anywhere in it). QOR_CHK_EXITS(statement, status, "regex") wants that exact exit status,
// a whole number from 0 to 255 (any other value fails the check; one that is no whole number does
// not compile). The statement returning, or raising an exception out of itself, fails the check,
// whatever its process would then have done. A failure says how the child ended and shows the end
// of its standard error; the first 64 KiB of it are kept for the regex. Each has a QOR_REQUIRE_
// form that ends the test.
//
// The child is a fork of the test's process at the check, running the statement alone: only the
// thread that runs the check exists in it (so the statement must not wait for the test's other
// threads, nor take a lock one of them might hold), its exit handlers and static destructors run
// only if the statement itself calls exit, and nothing it does reaches the test: a check that
// fails inside the statement writes its failure to the child's standard error, where the regex
// sees it. How the child ended is learnt whatever the test did to SIGCHLD and whatever the
// statement does to its descriptors, and on Linux the child ends when the test's process does (a
// time limit, a signal). A statement with commas outside brackets goes in parentheses. The checks
// work with or without isolation, and from any thread of a test whose process may fork.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

#include "qor/harness/check/check.hpp"

namespace qor::harness {

// The exit status QOR_CHK_EXITS was given, whatever its integer type, without wrapping: a value
// past the range of int must not pass for one inside it.
template <class T>
constexpr std::int64_t wantedExitStatus(T status) noexcept {
  static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "an exit status is a whole number");
  if constexpr (std::is_enum_v<T>) {
    return wantedExitStatus(static_cast<std::underlying_type_t<T>>(status));
  } else if constexpr (std::is_unsigned_v<T>) {
    constexpr auto Largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    const auto value = static_cast<std::uint64_t>(status);
    return static_cast<std::int64_t>(value > Largest ? Largest : value);
  } else {
    return static_cast<std::int64_t>(status);
  }
}

// Forks, runs statement(context) in the child and judges how it ended: with the exit status
// wanted, or, without one, any end but exit status 0. Reports a failure.
void verifyDeath(const CheckSite& site, bool fatal, std::optional<std::int64_t> wantedStatus,
                 std::string_view pattern, void (*statement)(void* context), void* context);

}  // namespace qor::harness

#define QOR_DEATH_CHECK_(macroName, fatal, argumentsText, text, wantedStatus, pattern, statement) \
  do {                                                                                            \
    QOR_CHECK_SITE_(qorCheckSite_, macroName, argumentsText, text);                               \
    auto qorStatement_ = [&]() { statement; };                                                    \
    QOR_AT(::qor::harness::verifyDeath(                                                           \
        qorCheckSite_, fatal, wantedStatus, pattern,                                              \
        [](void* context) { (*static_cast<decltype(qorStatement_)*>(context))(); },               \
        &qorStatement_));                                                                         \
  } while (false)

// A check that the statement ends its process other than with status 0, its standard error
// matching the regex; a failure is reported and the test goes on.
#define QOR_CHK_DIES(statement, pattern)                                                      \
  QOR_DEATH_CHECK_("QOR_CHK_DIES", false, #statement ", " #pattern,                           \
                   #statement " dies, its standard error matching " #pattern, ::std::nullopt, \
                   pattern, statement)
#define QOR_REQUIRE_DIES(statement, pattern)                                                  \
  QOR_DEATH_CHECK_("QOR_REQUIRE_DIES", true, #statement ", " #pattern,                        \
                   #statement " dies, its standard error matching " #pattern, ::std::nullopt, \
                   pattern, statement)
// A check that the statement ends its process with exit status `status`, its standard error
// matching the regex.
#define QOR_CHK_EXITS(statement, status, pattern)                                 \
  QOR_DEATH_CHECK_("QOR_CHK_EXITS", false, #statement ", " #status ", " #pattern, \
                   #statement " exits with status " #status                       \
                              ", its standard error matching " #pattern,          \
                   ::qor::harness::wantedExitStatus(status), pattern, statement)
#define QOR_REQUIRE_EXITS(statement, status, pattern)                                \
  QOR_DEATH_CHECK_("QOR_REQUIRE_EXITS", true, #statement ", " #status ", " #pattern, \
                   #statement " exits with status " #status                          \
                              ", its standard error matching " #pattern,             \
                   ::qor::harness::wantedExitStatus(status), pattern, statement)
