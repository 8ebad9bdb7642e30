// Command-line filters select which tests run: every other test leaves no trace in the report,
// and a run that selects nothing still prints the suite header and exits 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programs_under_test.hpp"
#include "radar_lock_tests.hpp"
#include "run_expectation.hpp"

namespace qor::e2e {
namespace {

struct FilterCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<int> selected;  // test numbers, from 1, in source order
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class Filter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(Filter, RunsExactlyTheSelectedTests) {
  const FilterCase& c = GetParam();
  const ExpectedRun expected{passingReport(c.selected), "", "exit status 0"};
  EXPECT_TRUE(sameRun(c.name, expected, runChild({RealProgram, c.args, {}, StdoutKind::Pipe})));
}

const std::vector<int> All = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
const std::vector<int> LockFrom = {2, 3, 4, 5};
const std::vector<int> None = {};

INSTANTIATE_TEST_SUITE_P(
    CommandLines, Filter,
    ::testing::Values(
        FilterCase{"NoArguments", {}, All},
        FilterCase{"SuiteAndTestPattern", {"radar_lock::lock*"}, LockFrom},
        FilterCase{"EmptySuitePattern", {"::clamp*"}, {8, 9}},
        FilterCase{"StarThenTail", {"*overshoot"}, {6, 7, 14}},
        FilterCase{"StarThenTailWithBlank", {"*bounded above"}, {12}},
        FilterCase{"HeadStarTail", {"lock*degrees"}, LockFrom},
        FilterCase{"SecondStarIsLiteral", {"*bounded*"}, None},
        FilterCase{"SuiteNameAlone", {"radar_lock"}, None},
        FilterCase{"EmptyTestPattern", {"radar_lock::"}, All},
        FilterCase{"OtherSuite", {"other::*"}, None}, FilterCase{"StarAlone", {"*"}, All},
        FilterCase{"EmptyArgument", {""}, All},
        FilterCase{"ExactName", {"init resets overshoot"}, {14}},
        FilterCase{"HeadAndTailOverlap", {"init resets overshoot*overshoot"}, None},
        FilterCase{"CaseSensitive", {"Lock*"}, None},
        FilterCase{"TwoFilters", {"::clamp*", "init*"}, {8, 9, 14}},
        FilterCase{"DuplicateFilter", {"overshoot*", "overshoot*"}, {10, 11}},
        FilterCase{"ExactNameWithEmDash", {"radar on enemy — returns overshoot only"}, {1}},
        FilterCase{"TailWithEmDash", {"*— large gap"}, {8, 9}},
        FilterCase{"DashArgumentIsAFilter", {"--help"}, None},
        // test_radar_lock takes no flags: what a program on qor::harness_main
        // reads as flags are filters here, and select nothing.
        FilterCase{
            "FlagsOfOtherProgramsAreFilters", {"-j", "2", "--list", "--summary=full", "--"}, None}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qor::e2e
