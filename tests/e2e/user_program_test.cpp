// The user programs (tests/user_program), whose main comes from qor::harness_main: their
// reports when every check holds, and with every check failing on purpose, byte for byte,
// positions included, each ending with the closing summary; the filters and abort setting work as
// test_radar_lock's do, and --help prints the usage text. The forms
// program shows every test form and check, and every kind of value. The ported program runs as a
// Catch2 suite's users run it: by tags, one section, hidden tests named, tags listed, checks
// counted, and its death checks failing.
#include <gtest/gtest.h>

#include "program_case.hpp"
#include "programs_under_test.hpp"

namespace qor::e2e {
namespace {

constexpr auto Pipe = StdoutKind::Pipe;
const std::pair<std::string, std::string> FailOnPurpose = {"USER_PROGRAM_FAIL", "1"};

class UserProgramRun : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(UserProgramRun, ReportsAsTheGoldenFileSays) {
  const ProgramCase& c = GetParam();
  EXPECT_TRUE(matchesGoldens(c));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, UserProgramRun,
    ::testing::Values(
        ProgramCase{
            "FormsPass", FormsProgram, {}, {}, Pipe, "forms.pass.txt", nullptr, "exit status 0"},
        ProgramCase{"FormsFailOnPurpose",
                    FormsProgram,
                    {},
                    {FailOnPurpose},
                    Pipe,
                    "forms.fail.txt",
                    nullptr,
                    "exit status 1"},
        // Each test in a process of its own: the failures, a matcher's "wanted:" line among
        // them, reach the report as they do in one process.
        ProgramCase{"FormsMatchersIsolated",
                    FormsProgram,
                    {"forms::matchers", "forms::false"},
                    {FailOnPurpose, {"QORTEST_ISOLATE", "1"}},
                    Pipe,
                    "forms.matchers.isolated.txt",
                    nullptr,
                    "exit status 1"},
        ProgramCase{"UserProgramPasses",
                    UserProgram,
                    {},
                    {},
                    Pipe,
                    "user_program.pass.txt",
                    nullptr,
                    "exit status 0"},
        ProgramCase{"UserProgramFailsOnPurpose",
                    UserProgram,
                    {},
                    {FailOnPurpose},
                    Pipe,
                    "user_program.fail.txt",
                    nullptr,
                    "exit status 1"},
        ProgramCase{"UserProgramFiltered",
                    UserProgram,
                    {"shelf::*on a line", "values::numbers"},
                    {FailOnPurpose},
                    Pipe,
                    "user_program.filtered.txt",
                    nullptr,
                    "exit status 1"},
        // --help or -h prints the usage text and runs nothing; after "--" it is a filter like any
        // (test_radar_lock takes it as a filter always).
        ProgramCase{"HelpPrintsTheUsage",
                    UserProgram,
                    {"--help"},
                    {FailOnPurpose},
                    Pipe,
                    "user_program.help.txt",
                    nullptr,
                    "exit status 0"},
        ProgramCase{"ShortHelpPrintsTheUsage",
                    UserProgram,
                    {"-h"},
                    {FailOnPurpose},
                    Pipe,
                    "user_program.help.txt",
                    nullptr,
                    "exit status 0"},
        ProgramCase{"HelpAfterTwoDashesIsAFilter",
                    UserProgram,
                    {"--", "--help", "shelf::size and emptiness"},
                    {FailOnPurpose},
                    Pipe,
                    "user_program.help_as_filter.txt",
                    nullptr,
                    "exit status 1"},
        ProgramCase{"UserProgramAbortsAtTheFirstFailure",
                    UserProgram,
                    {},
                    {FailOnPurpose, {"QORTEST_ABORT_ON_ERROR", ""}},
                    Pipe,
                    "user_program.abort.txt",
                    nullptr,
                    "exit status 1"},
        // A hidden test stays out of a plain run and of the listing.
        ProgramCase{"PortedPasses",
                    PortedProgram,
                    {},
                    {{"QORTEST_SUMMARY", "checks"}},
                    Pipe,
                    "ported.pass.txt",
                    nullptr,
                    "exit status 0"},
        // Each test in a process of its own: the counts come back from the tests' processes, and
        // the death checks fork from them.
        ProgramCase{"PortedIsolated",
                    PortedProgram,
                    {},
                    {{"QORTEST_ISOLATE", "1"}, {"QORTEST_SUMMARY", "checks"}},
                    Pipe,
                    "ported.pass.txt",
                    nullptr,
                    "exit status 0"},
        ProgramCase{"PortedFailsOnPurpose",
                    PortedProgram,
                    {},
                    {FailOnPurpose, {"QORTEST_SUMMARY", "checks"}},
                    Pipe,
                    "ported.fail.txt",
                    nullptr,
                    "exit status 1"},
        // Catch2's "[parse]~[numbers]" and [.slow]: the hidden test runs once its tag names it.
        ProgramCase{"PortedByTags",
                    PortedProgram,
                    {},
                    {{"QORTEST_TAGS", "[slow],[parse]~[numbers]"}, {"QORTEST_SUMMARY", "checks"}},
                    Pipe,
                    "ported.tags.txt",
                    nullptr,
                    "exit status 0"},
        // Catch2's -c "on commas": the other sections do not run; the filter and tags combine.
        ProgramCase{"PortedOneSection",
                    PortedProgram,
                    {"tokens::split"},
                    {FailOnPurpose, {"QORTEST_SECTION", "on commas"}, {"QORTEST_TAGS", "[fast]"}},
                    Pipe,
                    "ported.section.txt",
                    nullptr,
                    "exit status 1"},
        ProgramCase{"PortedListsTags",
                    PortedProgram,
                    {},
                    {{"QORTEST_LIST", "tags"}},
                    Pipe,
                    "ported.list_tags.txt",
                    nullptr,
                    "exit status 0"},
        ProgramCase{"PortedListsTagsOfHiddenTestsWhenNamed",
                    PortedProgram,
                    {"long*"},
                    {{"QORTEST_LIST", "tags"}},
                    Pipe,
                    "ported.list_hidden_tags.txt",
                    nullptr,
                    "exit status 0"},
        ProgramCase{"PortedRefusesABadTagExpression",
                    PortedProgram,
                    {},
                    {{"QORTEST_TAGS", "fast"}},
                    Pipe,
                    nullptr,
                    "ported.bad_tags.stderr.txt",
                    "exit status 1"}),
    ProgramCaseName{});

}  // namespace
}  // namespace qor::e2e
