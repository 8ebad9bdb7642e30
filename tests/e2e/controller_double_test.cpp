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

INSTANTIATE_TEST_SUITE_P(
    Doubles, ControllerDouble,
    ::testing::Values(
        ProgramCase{"NanRate", NanProgram, {}, {}, Pipe, "nan.txt", nullptr, "exit status 1"},
        ProgramCase{"ValueError",
                    ValueErrorProgram,
                    {},
                    {},
                    Pipe,
                    "value_error.txt",
                    nullptr,
                    "exit status 1"},
        ProgramCase{"ForeignException",
                    ForeignExceptionProgram,
                    {},
                    {},
                    Pipe,
                    "foreign_exception.txt",
                    nullptr,
                    "exit status 1"},
        ProgramCase{"InterruptedInFirstTest",
                    InterruptibleProgram,
                    {},
                    {},
                    Pipe,
                    "suite_header.txt",
                    "interrupted.stderr.txt",
                    "killed by SIGINT",
                    true},
        ProgramCase{"InterruptedInSelectedTest",
                    InterruptibleProgram,
                    {"wrapping 10*"},
                    {},
                    Pipe,
                    "suite_header.txt",
                    "interrupted_wrapping.stderr.txt",
                    "killed by SIGINT",
                    true},
        ProgramCase{"NotInterruptedWithoutDoRadar",
                    InterruptibleProgram,
                    {"init*"},
                    {},
                    Pipe,
                    "init_only.txt",
                    nullptr,
                    "exit status 0",
                    true}),
    ProgramCaseName());

}  // namespace
}  // namespace qor::e2e
