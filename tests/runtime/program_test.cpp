// The program's inputs and result: the stored command line, the environment (set and empty are
// both "exists"), and the program result.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "runtime/exit.hpp"
#include "runtime/program.hpp"

namespace qor::runtime {
namespace {

TEST(CommandLine, ParamsAfterTheProgramName) {
  char program[] = "prog";
  char first[] = "radar_lock::*";
  char second[] = "lock*";
  char* argv[] = {program, first, second, nullptr};
  storeCommandLine(3, argv);
  EXPECT_EQ(paramCount(), 2);
  EXPECT_EQ(paramStr(0), "prog");
  EXPECT_EQ(paramStr(1), "radar_lock::*");
  EXPECT_EQ(paramStr(2), "lock*");
  EXPECT_EQ(paramStr(3), "");
  EXPECT_EQ(paramStr(-1), "");
  storeCommandLine(0, nullptr);
  EXPECT_EQ(paramCount(), 0);
  EXPECT_EQ(paramStr(0), "");
}

constexpr const char* Variable = "QOR_RUNTIME_TEST_VARIABLE";

TEST(Environment, UnsetGivesTheDefault) {
  unsetenv(Variable);
  EXPECT_FALSE(existsEnv(Variable));
  EXPECT_EQ(getEnv(Variable), "");
  EXPECT_EQ(getEnv(Variable, "fallback"), "fallback");
}

TEST(Environment, EmptyValueExistsAndIsNotReplaced) {
  setenv(Variable, "", 1);
  EXPECT_TRUE(existsEnv(Variable));
  EXPECT_EQ(getEnv(Variable, "fallback"), "");
  setenv(Variable, "PRINT_FAILURES", 1);
  EXPECT_EQ(getEnv(Variable, "fallback"), "PRINT_FAILURES");
  unsetenv(Variable);
}

TEST(ProgramResult, KeepsWhatWasSet) {
  const std::int64_t before = programResult();
  setProgramResult(1);
  EXPECT_EQ(programResult(), 1);
  setProgramResult(before);
  EXPECT_EQ(programResult(), before);
}

}  // namespace
}  // namespace qor::runtime
