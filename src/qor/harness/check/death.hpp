// The death checks. QOR_CHK_DIES(statement, "regex") holds when the statement, run in a child
// process, ends that process other than with exit status 0 (a non-zero exit status, an abort, a
// signal, an out-of-memory stop) and the child's standard error matches the regex (ECMAScript, a
// search anywhere in it). QOR_CHK_EXITS(statement, status, "regex") wants that exact exit status.
// The statement returning, or raising an exception out of itself, fails the check, whatever its
// process would then have done. A failure says how the child ended and shows the end of its
// standard error; the first 64 KiB of it are kept for the regex. Each has a QOR_REQUIRE_ form
// that ends the test.
//
// The child is a fork of the test's process at the check, running the statement alone: only the
// thread that runs the check exists in it (so the statement must not wait for the test's other
// threads, nor take a lock one of them might hold), its exit handlers and static destructors run
// only if the statement itself calls exit, and nothing it does reaches the test: a check that
// fails inside the statement writes its failure to the child's standard error, where the regex
// sees it. A statement with commas outside brackets goes in parentheses. The checks work with or
// without isolation, and from any thread of a test whose process may fork.
#pragma once

#include <string_view>

#include "qor/harness/check/check.hpp"

namespace qor::harness {

// The exit status a death check wants, or any end but status 0.
inline constexpr int AnyDeath = -1;

// Forks, runs statement(context) in the child and judges how it ended; reports a failure.
void verifyDeath(const CheckSite& site, bool fatal, int wantedStatus, std::string_view pattern,
                 void (*statement)(void* context), void* context);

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
#define QOR_CHK_DIES(statement, pattern)                                      \
  QOR_DEATH_CHECK_("QOR_CHK_DIES", false, #statement ", " #pattern,           \
                   #statement " dies, its standard error matching " #pattern, \
                   ::qor::harness::AnyDeath, pattern, statement)
#define QOR_REQUIRE_DIES(statement, pattern)                                  \
  QOR_DEATH_CHECK_("QOR_REQUIRE_DIES", true, #statement ", " #pattern,        \
                   #statement " dies, its standard error matching " #pattern, \
                   ::qor::harness::AnyDeath, pattern, statement)
// A check that the statement ends its process with exit status `status`, its standard error
// matching the regex.
#define QOR_CHK_EXITS(statement, status, pattern)                                 \
  QOR_DEATH_CHECK_("QOR_CHK_EXITS", false, #statement ", " #status ", " #pattern, \
                   #statement " exits with status " #status                       \
                              ", its standard error matching " #pattern,          \
                   (status), pattern, statement)
#define QOR_REQUIRE_EXITS(statement, status, pattern)                                \
  QOR_DEATH_CHECK_("QOR_REQUIRE_EXITS", true, #statement ", " #status ", " #pattern, \
                   #statement " exits with status " #status                          \
                              ", its standard error matching " #pattern,             \
                   (status), pattern, statement)
