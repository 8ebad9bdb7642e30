// QORTEST_ABORT_ON_ERROR, whatever its value, ends the run at the first failure with status 1:
// that failure's details are printed, its status line and every later test are missing.
#include <gtest/gtest.h>

#include "program_case.hpp"
#include "programs_under_test.hpp"

namespace qor::e2e {
namespace {

// An empty fixture: all that varies between the tests is in the ProgramCase, so a new situation
// needs only another entry in the list below, not another test body.
class AbortOnError : public ::testing::TestWithParam<ProgramCase> {};

// Runs once for each entry of the instantiation. Despite its name it also covers NothingFails,
// where there is no failure to stop at and the program must end with status 0.
TEST_P(AbortOnError, StopsAtTheFirstFailure) {
  const ProgramCase& c = GetParam();
  // The whole case is handed over in one call, so the golden text and the expected end stand or
  // fall together as one expectation.
  EXPECT_TRUE(matchesGoldens(c));
}

// EmptyValue and ZeroValue share one golden, which pins that setting the variable is enough and
// that "0" does not turn it off. DetailsAtPrintNone expects that same golden too, so the lowest
// output level must not hide the failure's details. FirstSelectedTestFails has a golden of its own
// because its filter changes which test fails first. CapturedException takes the failure from a
// different program, and NothingFails shows that the setting leaves a passing run at status 0.
// Designated initializers must follow the order in which ProgramCase declares its fields, so args
// goes between program and env.
INSTANTIATE_TEST_SUITE_P(Settings, AbortOnError,
                         ::testing::Values(ProgramCase{.name = "EmptyValue",
                                                       .program = WrongValueProgram,
                                                       .env = {{"QORTEST_ABORT_ON_ERROR", ""}},
                                                       .outGolden = "wrong_value.abort.txt",
                                                       .end = "exit status 1"},
                                           ProgramCase{.name = "ZeroValue",
                                                       .program = WrongValueProgram,
                                                       .env = {{"QORTEST_ABORT_ON_ERROR", "0"}},
                                                       .outGolden = "wrong_value.abort.txt",
                                                       .end = "exit status 1"},
                                           ProgramCase{.name = "NothingFails",
                                                       .program = RealProgram,
                                                       .env = {{"QORTEST_ABORT_ON_ERROR", ""}},
                                                       .outGolden = "all_pass.txt",
                                                       .end = "exit status 0"},
                                           ProgramCase{.name = "FirstSelectedTestFails",
                                                       .program = WrongValueProgram,
                                                       .args = {"::clamp*"},
                                                       .env = {{"QORTEST_ABORT_ON_ERROR", ""}},
                                                       .outGolden = "wrong_value.abort_clamp.txt",
                                                       .end = "exit status 1"},
                                           ProgramCase{
                                               .name = "DetailsAtPrintNone",
                                               .program = WrongValueProgram,
                                               .env = {{"QORTEST_ABORT_ON_ERROR", ""},
                                                       {"QORTEST_OUTPUT_LVL", "PRINT_NONE"}},
                                               .outGolden = "wrong_value.abort.txt",
                                               .end = "exit status 1"},
                                           ProgramCase{.name = "StyledOutputFlushedAtExit",
                                                       .program = WrongValueProgram,
                                                       .env = {{"QORTEST_ABORT_ON_ERROR", ""},
                                                               {"QORTEST_COLOR", "always"}},
                                                       .outGolden = "wrong_value.abort.color.txt",
                                                       .end = "exit status 1"},
                                           ProgramCase{.name = "CapturedException",
                                                       .program = ValueErrorProgram,
                                                       .env = {{"QORTEST_ABORT_ON_ERROR", ""}},
                                                       .outGolden = "value_error.abort.txt",
                                                       .end = "exit status 1"}),
                         ProgramCaseName());

}  // namespace
}  // namespace qor::e2e
