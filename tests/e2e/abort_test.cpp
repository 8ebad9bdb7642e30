// QORTEST_ABORT_ON_ERROR, whatever its value, ends the run at the first failure with status 1:
// that failure's details are printed, its status line and every later test are missing.
#include <gtest/gtest.h>

#include "program_case.hpp"
#include "programs_under_test.hpp"

namespace qor::e2e {
namespace {

constexpr auto Pipe = StdoutKind::Pipe;

class AbortOnError : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(AbortOnError, StopsAtTheFirstFailure) {
  const ProgramCase& c = GetParam();
  EXPECT_TRUE(sameRun(c.name, expectedRunOf(c), runCase(c)));
}

INSTANTIATE_TEST_SUITE_P(Settings, AbortOnError,
                         ::testing::Values(ProgramCase{"EmptyValue",
                                                       WrongValueProgram,
                                                       {},
                                                       {{"QORTEST_ABORT_ON_ERROR", ""}},
                                                       Pipe,
                                                       "wrong_value.abort.txt",
                                                       nullptr,
                                                       "exit status 1"},
                                           ProgramCase{"ZeroValue",
                                                       WrongValueProgram,
                                                       {},
                                                       {{"QORTEST_ABORT_ON_ERROR", "0"}},
                                                       Pipe,
                                                       "wrong_value.abort.txt",
                                                       nullptr,
                                                       "exit status 1"},
                                           ProgramCase{"NothingFails",
                                                       RealProgram,
                                                       {},
                                                       {{"QORTEST_ABORT_ON_ERROR", ""}},
                                                       Pipe,
                                                       "all_pass.txt",
                                                       nullptr,
                                                       "exit status 0"},
                                           ProgramCase{"FirstSelectedTestFails",
                                                       WrongValueProgram,
                                                       {"::clamp*"},
                                                       {{"QORTEST_ABORT_ON_ERROR", ""}},
                                                       Pipe,
                                                       "wrong_value.abort_clamp.txt",
                                                       nullptr,
                                                       "exit status 1"},
                                           ProgramCase{"DetailsAtPrintNone",
                                                       WrongValueProgram,
                                                       {},
                                                       {{"QORTEST_ABORT_ON_ERROR", ""},
                                                        {"QORTEST_OUTPUT_LVL", "PRINT_NONE"}},
                                                       Pipe,
                                                       "wrong_value.abort.txt",
                                                       nullptr,
                                                       "exit status 1"},
                                           ProgramCase{"StyledOutputFlushedAtExit",
                                                       WrongValueProgram,
                                                       {},
                                                       {{"QORTEST_ABORT_ON_ERROR", ""},
                                                        {"QORTEST_COLOR", "always"}},
                                                       Pipe,
                                                       "wrong_value.abort.color.txt",
                                                       nullptr,
                                                       "exit status 1"},
                                           ProgramCase{"CapturedException",
                                                       ValueErrorProgram,
                                                       {},
                                                       {{"QORTEST_ABORT_ON_ERROR", ""}},
                                                       Pipe,
                                                       "value_error.abort.txt",
                                                       nullptr,
                                                       "exit status 1"}),
                         ProgramCaseName());

}  // namespace
}  // namespace qor::e2e
