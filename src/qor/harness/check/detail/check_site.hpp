// The fixed facts of a check, made at compile time: the source path, the measured position and
// the expression as written. The site holds views of the literals, so a file's path is stored
// once however many checks it holds; the failure line, and where the expression splits into its
// operands, are worked out only when a check fails.
#pragma once

#include <cstdint>
#include <string_view>

namespace qor::harness {

struct CheckSite {
  const char* file = "";
  std::int64_t line = 0;
  // The column of the expression's first character.
  std::int64_t expressionColumn = 0;
  std::string_view expression{};
};

// Made by a call, not a braced list: the preprocessor splits a macro's arguments at the commas
// of braces, and a check may stand inside another macro's argument (QOR_CHK_RAISES's, say).
constexpr CheckSite makeCheckSite(const char* file, std::int64_t line, std::int64_t column,
                                  std::string_view expression) noexcept {
  return {file, line, column, expression};
}

// How many checks this process has evaluated, passed or failed: the run reads it at a test's
// start and end to count the test's checks. Every check adds one as it begins, from any thread
// (atomically, with the compiler's builtin, so that a check costs no header of its own), to the
// counter `checksCounter` points at: this process's own, or one that the run keeps in memory
// shared with the processes a test forks, so that their checks count for the test too.
inline std::uint64_t checksEvaluated = 0;
inline std::uint64_t* checksCounter = &checksEvaluated;

inline void countCheck() noexcept {
  __atomic_fetch_add(__atomic_load_n(&checksCounter, __ATOMIC_ACQUIRE), 1, __ATOMIC_RELAXED);
}

inline std::uint64_t checksEvaluatedSoFar() noexcept {
  return __atomic_load_n(__atomic_load_n(&checksCounter, __ATOMIC_ACQUIRE), __ATOMIC_RELAXED);
}

// Counts from now on in `counter`, which starts from the count so far. From the run, between
// tests: a check that another thread counts meanwhile may be lost.
inline void countChecksIn(std::uint64_t* counter) noexcept {
  __atomic_store_n(counter, checksEvaluatedSoFar(), __ATOMIC_RELAXED);
  __atomic_store_n(&checksCounter, counter, __ATOMIC_RELEASE);
}

// The column `length` characters before `column`, or 0 when that passes the line's start.
constexpr std::int64_t columnBefore(std::int64_t column, std::int64_t length) noexcept {
  return column >= length ? column - length : 0;
}

}  // namespace qor::harness

// Where a check stands, measured by the compiler. GCC places a macro's expansion at the first
// character of its name, Clang at its closing parenthesis; the column of the expression's first
// character follows from the name's length or from the length of the arguments' text. Both see
// the arguments as the preprocessor hands them over: spaces inside collapsed to one, none kept
// right inside the parentheses. A check written over several lines stands at its first line
// under GCC and at its last under Clang, whose column is then counted back from the closing
// parenthesis (0 when that would pass the line's start).
#define QOR_CHECK_LINE_() static_cast<std::int64_t>(__builtin_LINE())
#if defined(__clang__)
#define QOR_CHECK_EXPRESSION_COLUMN_(macroName, argumentsText)                    \
  ::qor::harness::columnBefore(static_cast<std::int64_t>(__builtin_COLUMN()) - 1, \
                               static_cast<std::int64_t>(sizeof(argumentsText) - 1))
#else
// GCC gives the column through std::source_location only.
#include <source_location>
#define QOR_CHECK_EXPRESSION_COLUMN_(macroName, argumentsText)                 \
  (static_cast<std::int64_t>(::std::source_location::current().column()) - 1 + \
   static_cast<std::int64_t>(sizeof(macroName "(") - 1))
#endif
