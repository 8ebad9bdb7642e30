// Colour follows whether standard output is a terminal unless QORTEST_COLOR ("always", "never")
// or QORTEST_NO_COLOR says otherwise; styled lines carry the exact SGR sequences.
#include <gtest/gtest.h>

#include "program_case.hpp"
#include "programs_under_test.hpp"

namespace qor::e2e {
namespace {

constexpr auto Pipe = StdoutKind::Pipe;
constexpr auto Terminal = StdoutKind::Terminal;

class Colour : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(Colour, StylesTheReportWhenColourIsOn) {
  const ProgramCase& c = GetParam();
  EXPECT_TRUE(sameRun(c.name, expectedRunOf(c), runCase(c)));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, Colour,
    ::testing::Values(
        ProgramCase{
            "PipeIsPlain", RealProgram, {}, {}, Pipe, "all_pass.txt", nullptr, "exit status 0"},
        ProgramCase{"TerminalIsColoured",
                    RealProgram,
                    {},
                    {},
                    Terminal,
                    "all_pass.color.txt",
                    nullptr,
                    "exit status 0"},
        ProgramCase{"AlwaysOnPipe",
                    RealProgram,
                    {},
                    {{"QORTEST_COLOR", "always"}},
                    Pipe,
                    "all_pass.color.txt",
                    nullptr,
                    "exit status 0"},
        ProgramCase{"NeverOnTerminal",
                    RealProgram,
                    {},
                    {{"QORTEST_COLOR", "never"}},
                    Terminal,
                    "all_pass.txt",
                    nullptr,
                    "exit status 0"},
        ProgramCase{"NoColorEmptyOnTerminal",
                    RealProgram,
                    {},
                    {{"QORTEST_NO_COLOR", ""}},
                    Terminal,
                    "all_pass.txt",
                    nullptr,
                    "exit status 0"},
        ProgramCase{"NoColorSetOnTerminal",
                    RealProgram,
                    {},
                    {{"QORTEST_NO_COLOR", "1"}},
                    Terminal,
                    "all_pass.txt",
                    nullptr,
                    "exit status 0"},
        ProgramCase{"AutoOnTerminal",
                    RealProgram,
                    {},
                    {{"QORTEST_COLOR", "auto"}},
                    Terminal,
                    "all_pass.color.txt",
                    nullptr,
                    "exit status 0"},
        ProgramCase{"AutoOnPipe",
                    RealProgram,
                    {},
                    {{"QORTEST_COLOR", "auto"}},
                    Pipe,
                    "all_pass.txt",
                    nullptr,
                    "exit status 0"},
        ProgramCase{"CapitalisedAlwaysFollowsPipe",
                    RealProgram,
                    {},
                    {{"QORTEST_COLOR", "Always"}},
                    Pipe,
                    "all_pass.txt",
                    nullptr,
                    "exit status 0"},
        ProgramCase{"EmptyColorFollowsTerminal",
                    RealProgram,
                    {},
                    {{"QORTEST_COLOR", ""}},
                    Terminal,
                    "all_pass.color.txt",
                    nullptr,
                    "exit status 0"},
        ProgramCase{"NoColorIgnoredBesideOtherColorValue",
                    RealProgram,
                    {},
                    {{"QORTEST_COLOR", "on"}, {"QORTEST_NO_COLOR", ""}},
                    Terminal,
                    "all_pass.color.txt",
                    nullptr,
                    "exit status 0"},
        ProgramCase{"NoColorIgnoredBesideAlways",
                    RealProgram,
                    {},
                    {{"QORTEST_COLOR", "always"}, {"QORTEST_NO_COLOR", ""}},
                    Pipe,
                    "all_pass.color.txt",
                    nullptr,
                    "exit status 0"},
        ProgramCase{"FailuresOnTerminal",
                    WrongValueProgram,
                    {},
                    {},
                    Terminal,
                    "wrong_value.color.txt",
                    nullptr,
                    "exit status 1"},
        ProgramCase{"FailuresOnlyOnTerminal",
                    WrongValueProgram,
                    {},
                    {{"QORTEST_OUTPUT_LVL", "PRINT_FAILURES"}},
                    Terminal,
                    "wrong_value.print_failures.color.txt",
                    nullptr,
                    "exit status 1"}),
    ProgramCaseName());

}  // namespace
}  // namespace qor::e2e
