// QORTEST_OUTPUT_LVL decides which status lines appear, with passing and failing programs; the
// suite header and failure details appear at every level, and the exit status follows failures.
#include <gtest/gtest.h>

#include "program_case.hpp"
#include "programs_under_test.hpp"

namespace qor::e2e {
namespace {

// Runs one passing and one failing program under different settings of the output level and
// compares each run with golden files. Each table row supplies the program, the environment and
// the expected ending; the single test body hands the row to matchesGoldens, which runs the
// program and checks both streams and the exit status. No row names a golden file for standard
// error, so each expects that stream to stay empty. Rows that must print the same text share a
// golden file, which is how equivalent settings are shown to be equivalent.
class OutputLevel : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(OutputLevel, PrintsTheStatusLinesOfItsLevel) {
  const ProgramCase& c = GetParam();
  // matchesGoldens returns an AssertionResult, so a failure prints which stream or ending differs
  // and where the saved actual text is, not just that a bool was false.
  EXPECT_TRUE(matchesGoldens(c));
}

// The default rows set no level and share their golden file with PRINT_ALL. The passing program
// prints the same header under PRINT_FAILURES and PRINT_NONE, so only the failing program, with a
// golden file for each, tells these two levels apart. The respelled rows, such as "Print_None",
// "PRINTNONE" and "P_R_I_N_T_NONE", reuse the file of the plain spelling, so letter case and
// underscores must not matter. Row names become part of the GoogleTest names and must stay unique,
// without spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Levels, OutputLevel,
    ::testing::Values(ProgramCase{.name = "PassingDefault",
                                  .program = RealProgram,
                                  .outGolden = "all_pass.txt",
                                  .end = "exit status 0"},
                      ProgramCase{.name = "PassingPrintAll",
                                  .program = RealProgram,
                                  .env = {{"QORTEST_OUTPUT_LVL", "PRINT_ALL"}},
                                  .outGolden = "all_pass.txt",
                                  .end = "exit status 0"},
                      ProgramCase{.name = "PassingPrintFailures",
                                  .program = RealProgram,
                                  .env = {{"QORTEST_OUTPUT_LVL", "PRINT_FAILURES"}},
                                  .outGolden = "suite_header.txt",
                                  .end = "exit status 0"},
                      ProgramCase{.name = "PassingPrintNone",
                                  .program = RealProgram,
                                  .env = {{"QORTEST_OUTPUT_LVL", "PRINT_NONE"}},
                                  .outGolden = "suite_header.txt",
                                  .end = "exit status 0"},
                      ProgramCase{.name = "PassingPrintNoneMixedCase",
                                  .program = RealProgram,
                                  .env = {{"QORTEST_OUTPUT_LVL", "Print_None"}},
                                  .outGolden = "suite_header.txt",
                                  .end = "exit status 0"},
                      ProgramCase{.name = "PassingPrintNoneNoUnderscore",
                                  .program = RealProgram,
                                  .env = {{"QORTEST_OUTPUT_LVL", "PRINTNONE"}},
                                  .outGolden = "suite_header.txt",
                                  .end = "exit status 0"},
                      ProgramCase{.name = "FailingDefault",
                                  .program = WrongValueProgram,
                                  .outGolden = "wrong_value.print_all.txt",
                                  .end = "exit status 1"},
                      ProgramCase{.name = "FailingPrintAll",
                                  .program = WrongValueProgram,
                                  .env = {{"QORTEST_OUTPUT_LVL", "PRINT_ALL"}},
                                  .outGolden = "wrong_value.print_all.txt",
                                  .end = "exit status 1"},
                      ProgramCase{.name = "FailingPrintFailures",
                                  .program = WrongValueProgram,
                                  .env = {{"QORTEST_OUTPUT_LVL", "PRINT_FAILURES"}},
                                  .outGolden = "wrong_value.print_failures.txt",
                                  .end = "exit status 1"},
                      ProgramCase{.name = "FailingPrintFailuresCamelCase",
                                  .program = WrongValueProgram,
                                  .env = {{"QORTEST_OUTPUT_LVL", "PrintFailures"}},
                                  .outGolden = "wrong_value.print_failures.txt",
                                  .end = "exit status 1"},
                      ProgramCase{.name = "FailingPrintNone",
                                  .program = WrongValueProgram,
                                  .env = {{"QORTEST_OUTPUT_LVL", "PRINT_NONE"}},
                                  .outGolden = "wrong_value.print_none.txt",
                                  .end = "exit status 1"},
                      ProgramCase{.name = "FailingPrintNoneSpacedOut",
                                  .program = WrongValueProgram,
                                  .env = {{"QORTEST_OUTPUT_LVL", "P_R_I_N_T_NONE"}},
                                  .outGolden = "wrong_value.print_none.txt",
                                  .end = "exit status 1"}),
    ProgramCaseName());

}  // namespace
}  // namespace qor::e2e
