// Colour follows whether standard output is a terminal unless QORTEST_COLOR ("always", "never")
// or QORTEST_NO_COLOR (or the NO_COLOR convention) says otherwise; styled lines carry the exact
// SGR sequences.
#include <gtest/gtest.h>

#include "program_case.hpp"
#include "programs_under_test.hpp"

namespace qor::e2e {
namespace {

// The alias keeps the table below short. A case that leaves stdoutKind out takes the default of
// ProgramCase, so only the cases that need a terminal name it.
constexpr auto Terminal = StdoutKind::Terminal;

// The fixture adds no state of its own: it gives the suite a name and, through TestWithParam,
// hands each test one ProgramCase. gtest ties the test body and the table below together by this
// class name, and reports a failure for a parameterised suite that is defined but never
// instantiated, so the two must be renamed together.
class Colour : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(Colour, StylesTheReportWhenColourIsOn) {
  const ProgramCase& c = GetParam();
  // One call judges the whole case, since program, environment, kind of output and expected end
  // travel together in c. A new setting is therefore covered by a new entry in the table, not by a
  // branch here.
  EXPECT_TRUE(matchesGoldens(c));
}

// Each setting runs where ignoring it would show: "never" on a terminal, "always" on a pipe.
// "Always" runs on a pipe too, because on a terminal colour would appear whether or not the
// capitalised word was understood. QORTEST_NO_COLOR counts by being set, so "" and "1" both give
// plain text, yet beside QORTEST_COLOR=on it loses: that word forces nothing, but the terminal is
// followed again and the output is coloured. Designated initialisers must keep the member order of
// ProgramCase (env, stdoutKind, outGolden, end), and gtest needs unique case names made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Settings, Colour,
    ::testing::Values(ProgramCase{.name = "PipeIsPlain",
                                  .program = RealProgram,
                                  .outGolden = "all_pass.txt",
                                  .end = "exit status 0"},
                      ProgramCase{.name = "TerminalIsColoured",
                                  .program = RealProgram,
                                  .stdoutKind = Terminal,
                                  .outGolden = "all_pass.color.txt",
                                  .end = "exit status 0"},
                      ProgramCase{.name = "AlwaysOnPipe",
                                  .program = RealProgram,
                                  .env = {{"QORTEST_COLOR", "always"}},
                                  .outGolden = "all_pass.color.txt",
                                  .end = "exit status 0"},
                      ProgramCase{.name = "NeverOnTerminal",
                                  .program = RealProgram,
                                  .env = {{"QORTEST_COLOR", "never"}},
                                  .stdoutKind = Terminal,
                                  .outGolden = "all_pass.txt",
                                  .end = "exit status 0"},
                      ProgramCase{.name = "NoColorEmptyOnTerminal",
                                  .program = RealProgram,
                                  .env = {{"QORTEST_NO_COLOR", ""}},
                                  .stdoutKind = Terminal,
                                  .outGolden = "all_pass.txt",
                                  .end = "exit status 0"},
                      ProgramCase{.name = "NoColorSetOnTerminal",
                                  .program = RealProgram,
                                  .env = {{"QORTEST_NO_COLOR", "1"}},
                                  .stdoutKind = Terminal,
                                  .outGolden = "all_pass.txt",
                                  .end = "exit status 0"},
                      // The NO_COLOR convention: a value that is not empty turns colour off.
                      ProgramCase{.name = "NoColorConventionOnTerminal",
                                  .program = RealProgram,
                                  .env = {{"NO_COLOR", "1"}},
                                  .stdoutKind = Terminal,
                                  .outGolden = "all_pass.txt",
                                  .end = "exit status 0"},
                      ProgramCase{.name = "AutoOnTerminal",
                                  .program = RealProgram,
                                  .env = {{"QORTEST_COLOR", "auto"}},
                                  .stdoutKind = Terminal,
                                  .outGolden = "all_pass.color.txt",
                                  .end = "exit status 0"},
                      ProgramCase{.name = "AutoOnPipe",
                                  .program = RealProgram,
                                  .env = {{"QORTEST_COLOR", "auto"}},
                                  .outGolden = "all_pass.txt",
                                  .end = "exit status 0"},
                      ProgramCase{.name = "CapitalisedAlwaysFollowsPipe",
                                  .program = RealProgram,
                                  .env = {{"QORTEST_COLOR", "Always"}},
                                  .outGolden = "all_pass.txt",
                                  .end = "exit status 0"},
                      ProgramCase{.name = "EmptyColorFollowsTerminal",
                                  .program = RealProgram,
                                  .env = {{"QORTEST_COLOR", ""}},
                                  .stdoutKind = Terminal,
                                  .outGolden = "all_pass.color.txt",
                                  .end = "exit status 0"},
                      ProgramCase{.name = "NoColorIgnoredBesideOtherColorValue",
                                  .program = RealProgram,
                                  .env = {{"QORTEST_COLOR", "on"}, {"QORTEST_NO_COLOR", ""}},
                                  .stdoutKind = Terminal,
                                  .outGolden = "all_pass.color.txt",
                                  .end = "exit status 0"},
                      ProgramCase{.name = "NoColorIgnoredBesideAlways",
                                  .program = RealProgram,
                                  .env = {{"QORTEST_COLOR", "always"}, {"QORTEST_NO_COLOR", ""}},
                                  .outGolden = "all_pass.color.txt",
                                  .end = "exit status 0"},
                      ProgramCase{.name = "FailuresOnTerminal",
                                  .program = WrongValueProgram,
                                  .stdoutKind = Terminal,
                                  .outGolden = "wrong_value.color.txt",
                                  .end = "exit status 1"},
                      ProgramCase{.name = "FailuresOnlyOnTerminal",
                                  .program = WrongValueProgram,
                                  .env = {{"QORTEST_OUTPUT_LVL", "PRINT_FAILURES"}},
                                  .stdoutKind = Terminal,
                                  .outGolden = "wrong_value.print_failures.color.txt",
                                  .end = "exit status 1"}),
    ProgramCaseName());

}  // namespace
}  // namespace qor::e2e
