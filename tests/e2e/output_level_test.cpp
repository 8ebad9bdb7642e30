// QORTEST_OUTPUT_LVL decides which status lines appear, with passing and failing programs; the
// suite header and failure details appear at every level, and the exit status follows failures.
#include <gtest/gtest.h>

#include "program_case.hpp"
#include "programs_under_test.hpp"

namespace qor::e2e {
namespace {

constexpr auto Pipe = StdoutKind::Pipe;

class OutputLevel : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(OutputLevel, PrintsTheStatusLinesOfItsLevel) {
  const ProgramCase& c = GetParam();
  EXPECT_TRUE(sameRun(c.name, expectedRunOf(c), runCase(c)));
}

INSTANTIATE_TEST_SUITE_P(
    Levels, OutputLevel,
    ::testing::Values(ProgramCase{.name = "PassingDefault",
                                  .program = RealProgram,
                                  .args = {},
                                  .env = {},
                                  .stdoutKind = Pipe,
                                  .outGolden = "all_pass.txt",
                                  .errGolden = nullptr,
                                  .end = "exit status 0"},
                      ProgramCase{.name = "PassingPrintAll",
                                  .program = RealProgram,
                                  .args = {},
                                  .env = {{"QORTEST_OUTPUT_LVL", "PRINT_ALL"}},
                                  .stdoutKind = Pipe,
                                  .outGolden = "all_pass.txt",
                                  .errGolden = nullptr,
                                  .end = "exit status 0"},
                      ProgramCase{.name = "PassingPrintFailures",
                                  .program = RealProgram,
                                  .args = {},
                                  .env = {{"QORTEST_OUTPUT_LVL", "PRINT_FAILURES"}},
                                  .stdoutKind = Pipe,
                                  .outGolden = "suite_header.txt",
                                  .errGolden = nullptr,
                                  .end = "exit status 0"},
                      ProgramCase{.name = "PassingPrintNone",
                                  .program = RealProgram,
                                  .args = {},
                                  .env = {{"QORTEST_OUTPUT_LVL", "PRINT_NONE"}},
                                  .stdoutKind = Pipe,
                                  .outGolden = "suite_header.txt",
                                  .errGolden = nullptr,
                                  .end = "exit status 0"},
                      ProgramCase{.name = "PassingPrintNoneMixedCase",
                                  .program = RealProgram,
                                  .args = {},
                                  .env = {{"QORTEST_OUTPUT_LVL", "Print_None"}},
                                  .stdoutKind = Pipe,
                                  .outGolden = "suite_header.txt",
                                  .errGolden = nullptr,
                                  .end = "exit status 0"},
                      ProgramCase{.name = "PassingPrintNoneNoUnderscore",
                                  .program = RealProgram,
                                  .args = {},
                                  .env = {{"QORTEST_OUTPUT_LVL", "PRINTNONE"}},
                                  .stdoutKind = Pipe,
                                  .outGolden = "suite_header.txt",
                                  .errGolden = nullptr,
                                  .end = "exit status 0"},
                      ProgramCase{.name = "FailingDefault",
                                  .program = WrongValueProgram,
                                  .args = {},
                                  .env = {},
                                  .stdoutKind = Pipe,
                                  .outGolden = "wrong_value.print_all.txt",
                                  .errGolden = nullptr,
                                  .end = "exit status 1"},
                      ProgramCase{.name = "FailingPrintAll",
                                  .program = WrongValueProgram,
                                  .args = {},
                                  .env = {{"QORTEST_OUTPUT_LVL", "PRINT_ALL"}},
                                  .stdoutKind = Pipe,
                                  .outGolden = "wrong_value.print_all.txt",
                                  .errGolden = nullptr,
                                  .end = "exit status 1"},
                      ProgramCase{.name = "FailingPrintFailures",
                                  .program = WrongValueProgram,
                                  .args = {},
                                  .env = {{"QORTEST_OUTPUT_LVL", "PRINT_FAILURES"}},
                                  .stdoutKind = Pipe,
                                  .outGolden = "wrong_value.print_failures.txt",
                                  .errGolden = nullptr,
                                  .end = "exit status 1"},
                      ProgramCase{.name = "FailingPrintFailuresCamelCase",
                                  .program = WrongValueProgram,
                                  .args = {},
                                  .env = {{"QORTEST_OUTPUT_LVL", "PrintFailures"}},
                                  .stdoutKind = Pipe,
                                  .outGolden = "wrong_value.print_failures.txt",
                                  .errGolden = nullptr,
                                  .end = "exit status 1"},
                      ProgramCase{.name = "FailingPrintNone",
                                  .program = WrongValueProgram,
                                  .args = {},
                                  .env = {{"QORTEST_OUTPUT_LVL", "PRINT_NONE"}},
                                  .stdoutKind = Pipe,
                                  .outGolden = "wrong_value.print_none.txt",
                                  .errGolden = nullptr,
                                  .end = "exit status 1"},
                      ProgramCase{.name = "FailingPrintNoneSpacedOut",
                                  .program = WrongValueProgram,
                                  .args = {},
                                  .env = {{"QORTEST_OUTPUT_LVL", "P_R_I_N_T_NONE"}},
                                  .stdoutKind = Pipe,
                                  .outGolden = "wrong_value.print_none.txt",
                                  .errGolden = nullptr,
                                  .end = "exit status 1"}),
    ProgramCaseName());

}  // namespace
}  // namespace qor::e2e
