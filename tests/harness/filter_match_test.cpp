// Test selection: glob's single wildcard, matchFilter's suite and test patterns, and the
// command-line table of the radar lock suite run through the real selection, ensureInitialized
// taking the arguments and shouldRun deciding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qor/harness/unittest.hpp"
#include "qor/runtime/program.hpp"
#include "support/harness_fixture.hpp"
#include "tests/support/gcc_bug_105651.hpp"
#include "tests/support/radar_lock_test_names.hpp"

namespace {

using qor::harness::glob;
using qor::harness::matchFilter;

TEST(GlobTest, Patterns) {
  struct Row {
    std::string name;
    std::string pattern;
    bool matches;
  };
  const std::vector<Row> rows = {
      {"anything", "", true},
      {"", "", true},
      {"lock from 0 degrees", "lock from 0 degrees", true},
      {"lock from 0 degrees", "lock from 0", false},
      {"lock from 0 degrees", "lock*", true},
      {"lock from 0 degrees", "*degrees", true},
      {"lock from 0 degrees", "lock*degrees", true},
      {"lock from 0 degrees", "*", true},
      {"", "*", true},
      {"Lock", "lock*", false},
      // Only the first star is a wildcard; the tail's star must stand in the name.
      {"output bounded above", "*bounded*", false},
      {"a*b", "a**b", true},
      {"ab", "a**b", false},
      // Head and tail may not overlap: "aba" is shorter than "ab" + "ba".
      {"aba", "ab*ba", false},
      {"abba", "ab*ba", true},
      {"init resets overshoot", "init resets overshoot*overshoot", false},
      // Bytes, not characters: the em dash is three bytes matched as they stand.
      {"clamp positive \xE2\x80\x94 large gap", "*\xE2\x80\x94 large gap", true},
      {"clamp positive \xE2\x80\x94 large gap", "*\xE2\x80 large gap", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name + " ~ " + row.pattern);
    EXPECT_EQ(glob(row.name, row.pattern), row.matches);
  }
}

// A backtracking matcher that treated every star as a wildcard would try about 2^100 ways on
// this pattern; here the tail after the first star is plain text, compared once.
TEST(GlobTest, PathologicalPatternIsMatchedInOnePass) {
  std::string pattern;
  for (int i = 0; i < 100; ++i) {
    pattern += "a*";
  }
  pattern += 'b';
  const std::string name(200, 'a');
  EXPECT_FALSE(glob(name, pattern));
  QOR_GCC_BUG_105651_BEGIN
  EXPECT_TRUE(glob("a" + pattern.substr(2), pattern));
  QOR_GCC_BUG_105651_END
}

TEST(MatchFilterTest, Filters) {
  struct Row {
    std::string filter;
    bool matches;
  };
  // Suite "radar_lock", test "lock from 0 degrees".
  const std::vector<Row> rows = {
      {"", true},
      {"lock from 0 degrees", true},
      {"lock*", true},
      {"radar_lock::lock*", true},
      {"radar_lock::", true},
      {"::lock*", true},
      {"*::*", true},
      {"radar_*::*degrees", true},
      {"radar_lock", false},
      {"other::*", false},
      {"radar_lock::clamp*", false},
      {"radar_lock::lock*::x", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.filter);
    EXPECT_EQ(matchFilter("radar_lock", "lock from 0 degrees", row.filter), row.matches);
  }
}

TEST(MatchFilterTest, ExactNameWinsOverPatternSyntax) {
  EXPECT_TRUE(matchFilter("suite", "odd::name*", "odd::name*"));
  EXPECT_FALSE(matchFilter("suite", "odd::name*x", "odd::name*"));
}

// A filter is cut at its first "::" only: the test pattern keeps any later one, and a suite whose
// own name holds "::" is reached by a suite pattern with a star.
TEST(MatchFilterTest, CutsAtTheFirstSeparatorOnly) {
  struct Row {
    const char* suite;
    const char* test;
    const char* filter;
    bool matches;
  };
  const Row rows[] = {
      {"a", "b::c", "a::b::c*", true}, {"a", "b::c", "a::b::c", true},
      {"A::b", "c", "A::b::c", false}, {"A::b", "c", "*b::c", true},
      {"A::b", "c", "A*::c", true},    {":", "bab :", ":::b*", false},
      {"", "b", ":::b", false},        {"", ":b", ":::b", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.suite) + " | " + row.test + " | " + row.filter);
    EXPECT_EQ(matchFilter(row.suite, row.test, row.filter), row.matches);
  }
}

const std::vector<std::string> RadarLockTests(qor::testing::RadarLockTestNames.begin(),
                                              qor::testing::RadarLockTestNames.end());

// One command line and the radar_lock tests it selects.
struct SelectionRow {
  std::vector<std::string> arguments;
  std::vector<std::string> selected;
};

void PrintTo(const SelectionRow& row, std::ostream* os) {
  *os << ::testing::PrintToString(row.arguments);
}

std::vector<SelectionRow> radarLockCommandLines() {
  const std::vector<std::string> lockFrom(RadarLockTests.begin() + 1, RadarLockTests.begin() + 5);
  return {
      {{}, RadarLockTests},
      {{"radar_lock::lock*"}, lockFrom},
      {{"::clamp*"}, {RadarLockTests[7], RadarLockTests[8]}},
      {{"*overshoot"}, {RadarLockTests[5], RadarLockTests[6], RadarLockTests[13]}},
      {{"*bounded above"}, {"output bounded above"}},
      {{"lock*degrees"}, lockFrom},
      {{"*bounded*"}, {}},
      {{"radar_lock"}, {}},
      {{"radar_lock::"}, RadarLockTests},
      {{"other::*"}, {}},
      {{"*"}, RadarLockTests},
      {{""}, RadarLockTests},
      {{"init resets overshoot"}, {"init resets overshoot"}},
      {{"init resets overshoot*overshoot"}, {}},
      {{"Lock*"}, {}},
      {{"::clamp*", "init*"}, {RadarLockTests[7], RadarLockTests[8], RadarLockTests[13]}},
      {{"overshoot*", "overshoot*"}, {"overshoot direction right", "overshoot direction left"}},
      {{"-v"}, {}},
  };
}

class CommandLineSelectionTest : public qor::harness::testing_support::HarnessFixture,
                                 public ::testing::WithParamInterface<SelectionRow> {};

TEST_P(CommandLineSelectionTest, SelectsTheTestsOfTheTable) {
  const SelectionRow& row = GetParam();
  useFilters(row.arguments);
  std::vector<std::string> selected;
  for (const std::string& test : RadarLockTests) {
    if (qor::harness::shouldRun("radar_lock", test)) {
      selected.push_back(test);
    }
  }
  EXPECT_EQ(selected, row.selected);
}

INSTANTIATE_TEST_SUITE_P(RadarLockCommandLines, CommandLineSelectionTest,
                         ::testing::ValuesIn(radarLockCommandLines()));

}  // namespace
