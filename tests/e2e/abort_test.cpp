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
                         ::testing::Values(ProgramCase{.name = "EmptyValue",
                                                       .program = WrongValueProgram,
                                                       .args = {},
                                                       .env = {{"QORTEST_ABORT_ON_ERROR", ""}},
                                                       .stdoutKind = Pipe,
                                                       .outGolden = "wrong_value.abort.txt",
                                                       .errGolden = nullptr,
                                                       .end = "exit status 1"},
                                           ProgramCase{.name = "ZeroValue",
                                                       .program = WrongValueProgram,
                                                       .args = {},
                                                       .env = {{"QORTEST_ABORT_ON_ERROR", "0"}},
                                                       .stdoutKind = Pipe,
                                                       .outGolden = "wrong_value.abort.txt",
                                                       .errGolden = nullptr,
                                                       .end = "exit status 1"},
                                           ProgramCase{.name = "NothingFails",
                                                       .program = RealProgram,
                                                       .args = {},
                                                       .env = {{"QORTEST_ABORT_ON_ERROR", ""}},
                                                       .stdoutKind = Pipe,
                                                       .outGolden = "all_pass.txt",
                                                       .errGolden = nullptr,
                                                       .end = "exit status 0"},
                                           ProgramCase{.name = "FirstSelectedTestFails",
                                                       .program = WrongValueProgram,
                                                       .args = {"::clamp*"},
                                                       .env = {{"QORTEST_ABORT_ON_ERROR", ""}},
                                                       .stdoutKind = Pipe,
                                                       .outGolden = "wrong_value.abort_clamp.txt",
                                                       .errGolden = nullptr,
                                                       .end = "exit status 1"},
                                           ProgramCase{
                                               .name = "DetailsAtPrintNone",
                                               .program = WrongValueProgram,
                                               .args = {},
                                               .env = {{"QORTEST_ABORT_ON_ERROR", ""},
                                                       {"QORTEST_OUTPUT_LVL", "PRINT_NONE"}},
                                               .stdoutKind = Pipe,
                                               .outGolden = "wrong_value.abort.txt",
                                               .errGolden = nullptr,
                                               .end = "exit status 1"},
                                           ProgramCase{.name = "StyledOutputFlushedAtExit",
                                                       .program = WrongValueProgram,
                                                       .args = {},
                                                       .env = {{"QORTEST_ABORT_ON_ERROR", ""},
                                                               {"QORTEST_COLOR", "always"}},
                                                       .stdoutKind = Pipe,
                                                       .outGolden = "wrong_value.abort.color.txt",
                                                       .errGolden = nullptr,
                                                       .end = "exit status 1"},
                                           ProgramCase{.name = "CapturedException",
                                                       .program = ValueErrorProgram,
                                                       .args = {},
                                                       .env = {{"QORTEST_ABORT_ON_ERROR", ""}},
                                                       .stdoutKind = Pipe,
                                                       .outGolden = "value_error.abort.txt",
                                                       .errGolden = nullptr,
                                                       .end = "exit status 1"}),
                         ProgramCaseName());

}  // namespace
}  // namespace qor::e2e
