// An unrecognised QORTEST_OUTPUT_LVL ends the program before the suite starts: nothing on
// standard output, the ValueError's traceback and report on standard error, status 1.
#include <gtest/gtest.h>

#include "golden.hpp"
#include "programs_under_test.hpp"
#include "run_expectation.hpp"

namespace qor::e2e {
namespace {

struct BadLevel {
  const char* name;
  const char* value;
};

void PrintTo(const BadLevel& c, std::ostream* os) { *os << c.name; }

class BadOutputLevel : public ::testing::TestWithParam<BadLevel> {};

TEST_P(BadOutputLevel, EndsWithTheUnhandledValueError) {
  const BadLevel& c = GetParam();
  const ExpectedRun expected{"", loadGolden("bad_output_level.stderr.txt", {{"@VALUE@", c.value}}),
                             "exit status 1"};
  const ChildOutcome actual =
      runChild({RealProgram, {}, {{"QORTEST_OUTPUT_LVL", c.value}}, StdoutKind::Pipe, false});
  EXPECT_TRUE(sameRun(c.name, expected, actual));
}

INSTANTIATE_TEST_SUITE_P(Values, BadOutputLevel,
                         ::testing::Values(BadLevel{"Bogus", "bogus"}, BadLevel{"Empty", ""},
                                           BadLevel{"LowerCaseFirstLetter", "print_none"},
                                           BadLevel{"SpaceInsteadOfUnderscore", "PRINT ALL"},
                                           BadLevel{"BareNone", "none"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qor::e2e
