// The test program built against controller doubles: failed checks show NaN operands, captured
// exceptions show their traceback and capture line while later tests still run, and Ctrl-C in
// the middle of a test ends the process by SIGINT after the interrupted frames' traceback.
#include <gtest/gtest.h>

#include "program_case.hpp"
#include "programs_under_test.hpp"

namespace qor::e2e {
namespace {

constexpr auto Pipe = StdoutKind::Pipe;

class ControllerDouble : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ControllerDouble, ReportsWhatTheControllerDid) {
  const ProgramCase& c = GetParam();
  EXPECT_TRUE(sameRun(c.name, expectedRunOf(c), runCase(c)));
}

INSTANTIATE_TEST_SUITE_P(Doubles, ControllerDouble,
                         ::testing::Values(ProgramCase{.name = "NanRate",
                                                       .program = NanProgram,
                                                       .args = {},
                                                       .env = {},
                                                       .stdoutKind = Pipe,
                                                       .outGolden = "nan.txt",
                                                       .errGolden = nullptr,
                                                       .end = "exit status 1"},
                                           ProgramCase{.name = "ValueError",
                                                       .program = ValueErrorProgram,
                                                       .args = {},
                                                       .env = {},
                                                       .stdoutKind = Pipe,
                                                       .outGolden = "value_error.txt",
                                                       .errGolden = nullptr,
                                                       .end = "exit status 1"},
                                           ProgramCase{.name = "ForeignException",
                                                       .program = ForeignExceptionProgram,
                                                       .args = {},
                                                       .env = {},
                                                       .stdoutKind = Pipe,
                                                       .outGolden = "foreign_exception.txt",
                                                       .errGolden = nullptr,
                                                       .end = "exit status 1"},
                                           ProgramCase{.name = "InterruptedInFirstTest",
                                                       .program = InterruptibleProgram,
                                                       .args = {},
                                                       .env = {},
                                                       .stdoutKind = Pipe,
                                                       .outGolden = "suite_header.txt",
                                                       .errGolden = "interrupted.stderr.txt",
                                                       .end = "killed by SIGINT",
                                                       .interruptWhenReady = true},
                                           ProgramCase{
                                               .name = "InterruptedInSelectedTest",
                                               .program = InterruptibleProgram,
                                               .args = {"wrapping 10*"},
                                               .env = {},
                                               .stdoutKind = Pipe,
                                               .outGolden = "suite_header.txt",
                                               .errGolden = "interrupted_wrapping.stderr.txt",
                                               .end = "killed by SIGINT",
                                               .interruptWhenReady = true},
                                           ProgramCase{.name = "NotInterruptedWithoutDoRadar",
                                                       .program = InterruptibleProgram,
                                                       .args = {"init*"},
                                                       .env = {},
                                                       .stdoutKind = Pipe,
                                                       .outGolden = "init_only.txt",
                                                       .errGolden = nullptr,
                                                       .end = "exit status 0",
                                                       .interruptWhenReady = true}),
                         ProgramCaseName());

}  // namespace
}  // namespace qor::e2e
