// The test program built against controller doubles: failed checks show NaN operands, captured
// exceptions show their traceback and capture line while later tests still run, and Ctrl-C in
// the middle of a test ends the process by SIGINT after the interrupted frames' traceback.
#include <gtest/gtest.h>

#include "program_case.hpp"
#include "programs_under_test.hpp"

namespace qor::e2e {
namespace {

// Every double defines the same function, radar_lock::doRadar(double, double), so two of them
// cannot be linked into one binary. That is why a case picks its controller by naming a whole
// program.
class ControllerDouble : public ::testing::TestWithParam<ProgramCase> {};

// The same body serves runs that finish and runs that a signal cuts short, because the expected
// end is part of the case: "exit status 1" after failed tests, "killed by SIGINT" after an
// interrupt.
TEST_P(ControllerDouble, ReportsWhatTheControllerDid) {
  const ProgramCase& c = GetParam();
  EXPECT_TRUE(matchesGoldens(c));
}

// Both interrupted cases share suite_header.txt, since the first selected test never returns and
// nothing after the header reaches standard output; only the traceback on standard error tells
// them apart. The double writes its ready byte inside doRadar, just before it waits, so the signal
// finds that frame innermost. The last case also sets interruptWhenReady, but "init*" selects only
// the test of init(), which does not call doRadar: no byte is written, no signal is due, and the
// run ends with status 0. A filter there that reached doRadar would turn it into another
// interrupted run.
INSTANTIATE_TEST_SUITE_P(Doubles, ControllerDouble,
                         ::testing::Values(ProgramCase{.name = "NanRate",
                                                       .program = NanProgram,
                                                       .outGolden = "nan.txt",
                                                       .end = "exit status 1"},
                                           ProgramCase{.name = "ValueError",
                                                       .program = ValueErrorProgram,
                                                       .outGolden = "value_error.txt",
                                                       .end = "exit status 1"},
                                           ProgramCase{.name = "ForeignException",
                                                       .program = ForeignExceptionProgram,
                                                       .outGolden = "foreign_exception.txt",
                                                       .end = "exit status 1"},
                                           ProgramCase{.name = "InterruptedInFirstTest",
                                                       .program = InterruptibleProgram,
                                                       .outGolden = "suite_header.txt",
                                                       .errGolden = "interrupted.stderr.txt",
                                                       .end = "killed by SIGINT",
                                                       .interruptWhenReady = true},
                                           ProgramCase{
                                               .name = "InterruptedInSelectedTest",
                                               .program = InterruptibleProgram,
                                               .args = {"wrapping 10*"},
                                               .outGolden = "suite_header.txt",
                                               .errGolden = "interrupted_wrapping.stderr.txt",
                                               .end = "killed by SIGINT",
                                               .interruptWhenReady = true},
                                           ProgramCase{.name = "NotInterruptedWithoutDoRadar",
                                                       .program = InterruptibleProgram,
                                                       .args = {"init*"},
                                                       .outGolden = "init_only.txt",
                                                       .end = "exit status 0",
                                                       .interruptWhenReady = true}),
                         ProgramCaseName());

}  // namespace
}  // namespace qor::e2e
