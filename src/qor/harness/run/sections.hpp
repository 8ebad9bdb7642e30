// The forms that shape a test from inside it.
//
// QOR_SECTION("name") { ... }, nestable to any depth: the test's body runs once per path of
// sections, entering one section of each group of sections beside each other per run, so that
// every leaf section runs once, with the code outside the sections run each time. A failure
// inside a section names its path; a failed QOR_REQUIRE or an exception ends only the path it
// leaves, and the paths beside it still run. A section is told apart from the sections beside
// it by its name and its place in the source, so that two of one name both run; the path shows
// names only. The test still counts once. With QORTEST_SECTION set to a path ("outer / inner",
// as a failure shows it) a section runs only on the way to that path or inside it
// (detail/section_choice.hpp).
//
// QOR_TABLE(row, row, ...) gives one row per run of the body, like a group of sections: in
//   const auto [input, expected] = QOR_TABLE(std::tuple{1, 2}, std::tuple{3, 6});
// the body runs twice, and a failure names its row ("row 2: (3, 6)").
//
// QOR_SKIP("reason") ends the test as SKIPPED (unless it had already failed).
//
// Sections, tables and QOR_SKIP belong to the test's own thread. On another thread, or outside
// any test, a section always runs and a table gives its first row; QOR_SKIP must not be called
// there (its exception would end that thread, and with it the process).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "qor/harness/check/detail/check_report.hpp"

namespace qor::harness {

// Where a section or a table stands: its file and line, and the __COUNTER__ of its macro, which
// tells apart two that stand on one line.
struct SourcePlace {
  const char* file = "";
  int line = 0;
  int counter = 0;
};

// Made by a call, not a braced list, so that a section may stand in another macro's argument.
constexpr SourcePlace sourcePlace(const char* file, int line, int counter) noexcept {
  return {file, line, counter};
}

class Section {
 public:
  Section(SourcePlace place, std::string_view name);
  ~Section();
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;
  explicit operator bool() const noexcept { return entered_; }

 private:
  bool entered_ = true;
  bool tracked_ = false;
  std::size_t depth_ = 0;
  // Exceptions in flight when the section began: more when it ends means one leaves it.
  int uncaught_ = 0;
};

// The row of the table at `place` that this run of the test takes, from 0; label(table, i) names
// row i for a failure's path.
std::size_t enterTableRow(SourcePlace place, std::size_t rows, const void* table,
                          std::string (*label)(const void* table, std::size_t row));

template <class Row>
Row tableRow(SourcePlace place, std::initializer_list<Row> rows) {
  const std::size_t row =
      enterTableRow(place, rows.size(), rows.begin(), [](const void* table, std::size_t index) {
        return "row " + std::to_string(index + 1) + ": " +
               ::qor::harness::valueText(static_cast<const Row*>(table)[index]);
      });
  return rows.begin()[row];
}

// Ends the test as SKIPPED, from the test's own thread: it never returns, but is not declared
// [[noreturn]], so that a test body of QOR_SKIP alone is not one that Clang's -Wmissing-noreturn
// asks the user to mark.
void skipTest(std::string_view reason);

}  // namespace qor::harness

#define QOR_SECTION_CONCAT_INNER_(a, b) a##b
#define QOR_SECTION_CONCAT_(a, b) QOR_SECTION_CONCAT_INNER_(a, b)
#define QOR_SECTION(...) QOR_SECTION_AT_(__COUNTER__, __VA_ARGS__)
#define QOR_SECTION_AT_(counter, ...)                                                       \
  if (const ::qor::harness::Section QOR_SECTION_CONCAT_(qorSection, counter) =              \
          ::qor::harness::Section(::qor::harness::sourcePlace(__FILE__, __LINE__, counter), \
                                  __VA_ARGS__))

#define QOR_TABLE(...)                                                                   \
  ::qor::harness::tableRow(::qor::harness::sourcePlace(__FILE__, __LINE__, __COUNTER__), \
                           {__VA_ARGS__})

#define QOR_SKIP(...) ::qor::harness::skipTest(__VA_ARGS__)
