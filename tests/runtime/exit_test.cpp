// The program result and the end-of-step check in-process: a quiet step changes nothing, and the
// check called outside a handler returns. Reports and exits are in process_test.cpp.
#include <gtest/gtest.h>

#include <cstdlib>

#include "qor/runtime/exit.hpp"

namespace qor::runtime {
namespace {

TEST(ProgramResult, KeepsWhatWasSet) {
  const std::int64_t before = programResult();
  setProgramResult(1);
  EXPECT_EQ(programResult(), 1);
  setProgramResult(before);
  EXPECT_EQ(programResult(), before);
}

TEST(ModuleStep, QuietStepRunsOnceAndReturns) {
  int runs = 0;
  runModuleStep([&] { ++runs; });
  EXPECT_EQ(runs, 1);
}

TEST(CheckErrorState, WithNothingHandledReturns) {
  // The statement after the check runs: the process ends with its status, not the check's 1.
  EXPECT_EXIT(
      {
        checkErrorState();
        std::exit(7);
      },
      ::testing::ExitedWithCode(7), "^$");
}

}  // namespace
}  // namespace qor::runtime
