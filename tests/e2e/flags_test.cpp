// The command line of a program on qor::harness_main: a flag gives the same run as its variable,
// and wins over it; "--" ends the flags; a flag that cannot be read is refused with one line and
// status 1 before any test runs; --help anywhere prints the usage text. The closing summary ends
// each run's report (byte for byte, with and without colour, times matched by @SECONDS@), a
// setting and a flag turn it off, and the times of the tests show on their status lines and in
// the list of the slowest.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "program_case.hpp"
#include "programs_under_test.hpp"
#include "text_difference.hpp"

namespace qor::e2e::flags {
namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

constexpr auto Pipe = StdoutKind::Pipe;
const std::pair<std::string, std::string> FailOnPurpose = {"USER_PROGRAM_FAIL", "1"};

// ---- A flag gives what its variable gives

struct SameRunCase {
  const char* name;
  const char* program;
  std::vector<std::string> flags;  // before the filters
  Environment variables;           // the same settings as variables
  std::vector<std::string> filters = {};
  Environment both = {};  // set for both runs
};

void PrintTo(const SameRunCase& c, std::ostream* os) { *os << c.name; }

class FlagOrVariable : public ::testing::TestWithParam<SameRunCase> {};

TEST_P(FlagOrVariable, GivesTheSameRun) {
  const SameRunCase& c = GetParam();
  std::vector<std::string> arguments = c.flags;
  arguments.insert(arguments.end(), c.filters.begin(), c.filters.end());
  Environment variables = c.both;
  variables.insert(variables.end(), c.variables.begin(), c.variables.end());
  const ChildOutcome byFlags = runChild({c.program, arguments, c.both, Pipe});
  const ChildOutcome byVariables = runChild({c.program, c.filters, variables, Pipe});
  const ChildOutcome byNeither = runChild({c.program, c.filters, c.both, Pipe});
  EXPECT_EQ(describeDifference(timesAsWildcards(byFlags.out), byVariables.out), "");
  EXPECT_EQ(byFlags.err, byVariables.err);
  EXPECT_EQ(qor::testing::describeEnd(byFlags.waitStatus),
            qor::testing::describeEnd(byVariables.waitStatus));
  // The setting shows in the run, so that a flag that did nothing would be seen.
  EXPECT_TRUE(!describeDifference(timesAsWildcards(byFlags.out), byNeither.out).empty() ||
              byFlags.err != byNeither.err || byFlags.waitStatus != byNeither.waitStatus);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, FlagOrVariable,
    ::testing::Values(
        SameRunCase{"Exact",
                    UserProgram,
                    {"--exact=shelf::size%20and%20emptiness"},
                    {{"QORTEST_EXACT", "shelf::size%20and%20emptiness"}}},
        SameRunCase{"ExactAsTheNextArgument",
                    UserProgram,
                    {"--exact", "values::numbers"},
                    {{"QORTEST_EXACT", "values::numbers"}},
                    {},
                    {FailOnPurpose}},
        SameRunCase{"AbortOnError",
                    UserProgram,
                    {"-a"},
                    {{"QORTEST_ABORT_ON_ERROR", ""}},
                    {},
                    {FailOnPurpose}},
        SameRunCase{
            "ListExact", UserProgram, {"--list=exact"}, {{"QORTEST_LIST", "exact"}}, {"shelf::*"}},
        SameRunCase{"ListShort", UserProgram, {"-l"}, {{"QORTEST_LIST", ""}}, {"values::*"}},
        SameRunCase{"Tags",
                    PortedProgram,
                    {"-t", "[slow],[parse]~[numbers]"},
                    {{"QORTEST_TAGS", "[slow],[parse]~[numbers]"}}},
        SameRunCase{"Section",
                    PortedProgram,
                    {"-c", "on commas"},
                    {{"QORTEST_SECTION", "on commas"}},
                    {"tokens::split"},
                    {FailOnPurpose}},
        SameRunCase{"OutputLevel",
                    UserProgram,
                    {"--output-lvl=PRINT_FAILURES"},
                    {{"QORTEST_OUTPUT_LVL", "PRINT_FAILURES"}},
                    {"shelf::*"}},
        SameRunCase{"Colour",
                    UserProgram,
                    {"--color", "always"},
                    {{"QORTEST_COLOR", "always"}},
                    {"values::*"}},
        SameRunCase{"SummaryOff", UserProgram, {"--summary=off"}, {{"QORTEST_SUMMARY", "off"}}},
        SameRunCase{"SummaryLine", UserProgram, {"--summary"}, {{"QORTEST_SUMMARY", ""}}},
        SameRunCase{"Repeat",
                    UserProgram,
                    {"--repeat", "2"},
                    {{"QORTEST_REPEAT", "2"}},
                    {"values::numbers"}},
        SameRunCase{"Shuffle", UserProgram, {"--shuffle", "3"}, {{"QORTEST_SHUFFLE", "3"}}},
        SameRunCase{"Shards",
                    UserProgram,
                    {"--total-shards=3", "--shard-index", "1"},
                    {{"QORTEST_TOTAL_SHARDS", "3"}, {"QORTEST_SHARD_INDEX", "1"}}},
        SameRunCase{"Durations",
                    UserProgram,
                    {"--durations=3", "-d"},
                    {{"QORTEST_DURATIONS", "3"}, {"QORTEST_SHOW_DURATIONS", ""}},
                    {"values::numbers"}},
        SameRunCase{"FailIfNoTestSelected",
                    UserProgram,
                    {"--fail-if-no-test-selected"},
                    {{"QORTEST_FAIL_IF_NO_TEST_SELECTED", ""}},
                    {"nothing::*"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Goldens: the summary, the times, "--", help and refusals

class FlagRun : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(FlagRun, ReportsAsTheGoldenFileSays) { EXPECT_TRUE(matchesGoldens(GetParam())); }

INSTANTIATE_TEST_SUITE_P(
    Runs, FlagRun,
    ::testing::Values(
        // The closing summary in colour: its tag red after a failure, green after none, and each
        // failed test's flag after a red "[FAILED]".
        ProgramCase{"SummaryInColourAfterFailures",
                    UserProgram,
                    {"--color=always", "shelf::*on a line", "values::numbers"},
                    {FailOnPurpose},
                    Pipe,
                    "user_program.summary.color.txt",
                    nullptr,
                    "exit status 1"},
        ProgramCase{"SummaryInColourAfterPasses",
                    UserProgram,
                    {"--color=always", "values::*"},
                    {},
                    Pipe,
                    "user_program.summary_pass.color.txt",
                    nullptr,
                    "exit status 0"},
        // A flag wins over its variable: the summary that the variable turned off is back.
        ProgramCase{"AFlagWinsOverItsVariable",
                    UserProgram,
                    {"--summary=full", "shelf::*on a line", "values::numbers"},
                    {FailOnPurpose, {"QORTEST_SUMMARY", "off"}},
                    Pipe,
                    "user_program.filtered.txt",
                    nullptr,
                    "exit status 1"},
        // Each status line with its time, then the slowest tests.
        ProgramCase{"TimesAndTheSlowestTests",
                    UserProgram,
                    {"-d", "--durations", "5", "values::numbers"},
                    {FailOnPurpose},
                    Pipe,
                    "user_program.durations.txt",
                    nullptr,
                    "exit status 1"},
        ProgramCase{"TimesInColour",
                    UserProgram,
                    {"-d", "--durations=1", "--color=always", "--summary=off", "values::numbers"},
                    {},
                    Pipe,
                    "user_program.durations.color.txt",
                    nullptr,
                    "exit status 0"},
        // After "--" every argument is a filter, one that begins with "-" too.
        ProgramCase{"FlagsEndAtTwoDashes",
                    UserProgram,
                    {"-a", "--", "-a", "shelf::size and emptiness"},
                    {FailOnPurpose},
                    Pipe,
                    "user_program.flags_ended.txt",
                    nullptr,
                    "exit status 1"},
        // --help anywhere before "--" prints the usage text and runs nothing, whatever else
        // the command line and the environment hold.
        ProgramCase{"HelpAmongFiltersPrintsTheUsage",
                    UserProgram,
                    {"shelf::size and emptiness", "-j2", "--help"},
                    {FailOnPurpose, {"QORTEST_JOBS", "0"}},
                    Pipe,
                    "user_program.help.txt",
                    nullptr,
                    "exit status 0"},
        ProgramCase{"UnknownFlag",
                    UserProgram,
                    {"values::*", "--jbos=2"},
                    {FailOnPurpose},
                    Pipe,
                    nullptr,
                    "flags.unknown.stderr.txt",
                    "exit status 1"},
        ProgramCase{"MissingValue",
                    UserProgram,
                    {"--durations"},
                    {FailOnPurpose},
                    Pipe,
                    nullptr,
                    "flags.missing_value.stderr.txt",
                    "exit status 1"},
        ProgramCase{"ValueOfASwitch",
                    UserProgram,
                    {"--abort-on-error=yes"},
                    {FailOnPurpose},
                    Pipe,
                    nullptr,
                    "flags.switch_value.stderr.txt",
                    "exit status 1"},
        ProgramCase{"BadValueOfAFlag",
                    UserProgram,
                    {"-j", "0"},
                    {FailOnPurpose},
                    Pipe,
                    nullptr,
                    "flags.bad_value.stderr.txt",
                    "exit status 1"}),
    ProgramCaseName{});

}  // namespace
}  // namespace qor::e2e::flags
