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
    ::testing::Values(
        ProgramCase{
            "PassingDefault", RealProgram, {}, {}, Pipe, "all_pass.txt", nullptr, "exit status 0"},
        ProgramCase{"PassingPrintAll",
                    RealProgram,
                    {},
                    {{"QORTEST_OUTPUT_LVL", "PRINT_ALL"}},
                    Pipe,
                    "all_pass.txt",
                    nullptr,
                    "exit status 0"},
        ProgramCase{"PassingPrintFailures",
                    RealProgram,
                    {},
                    {{"QORTEST_OUTPUT_LVL", "PRINT_FAILURES"}},
                    Pipe,
                    "suite_header.txt",
                    nullptr,
                    "exit status 0"},
        ProgramCase{"PassingPrintNone",
                    RealProgram,
                    {},
                    {{"QORTEST_OUTPUT_LVL", "PRINT_NONE"}},
                    Pipe,
                    "suite_header.txt",
                    nullptr,
                    "exit status 0"},
        ProgramCase{"PassingPrintNoneMixedCase",
                    RealProgram,
                    {},
                    {{"QORTEST_OUTPUT_LVL", "Print_None"}},
                    Pipe,
                    "suite_header.txt",
                    nullptr,
                    "exit status 0"},
        ProgramCase{"PassingPrintNoneNoUnderscore",
                    RealProgram,
                    {},
                    {{"QORTEST_OUTPUT_LVL", "PRINTNONE"}},
                    Pipe,
                    "suite_header.txt",
                    nullptr,
                    "exit status 0"},
        ProgramCase{"FailingDefault",
                    WrongValueProgram,
                    {},
                    {},
                    Pipe,
                    "wrong_value.print_all.txt",
                    nullptr,
                    "exit status 1"},
        ProgramCase{"FailingPrintAll",
                    WrongValueProgram,
                    {},
                    {{"QORTEST_OUTPUT_LVL", "PRINT_ALL"}},
                    Pipe,
                    "wrong_value.print_all.txt",
                    nullptr,
                    "exit status 1"},
        ProgramCase{"FailingPrintFailures",
                    WrongValueProgram,
                    {},
                    {{"QORTEST_OUTPUT_LVL", "PRINT_FAILURES"}},
                    Pipe,
                    "wrong_value.print_failures.txt",
                    nullptr,
                    "exit status 1"},
        ProgramCase{"FailingPrintFailuresCamelCase",
                    WrongValueProgram,
                    {},
                    {{"QORTEST_OUTPUT_LVL", "PrintFailures"}},
                    Pipe,
                    "wrong_value.print_failures.txt",
                    nullptr,
                    "exit status 1"},
        ProgramCase{"FailingPrintNone",
                    WrongValueProgram,
                    {},
                    {{"QORTEST_OUTPUT_LVL", "PRINT_NONE"}},
                    Pipe,
                    "wrong_value.print_none.txt",
                    nullptr,
                    "exit status 1"},
        ProgramCase{"FailingPrintNoneSpacedOut",
                    WrongValueProgram,
                    {},
                    {{"QORTEST_OUTPUT_LVL", "P_R_I_N_T_NONE"}},
                    Pipe,
                    "wrong_value.print_none.txt",
                    nullptr,
                    "exit status 1"}),
    ProgramCaseName());

}  // namespace
}  // namespace qor::e2e
