// The program's inputs: the stored command line and the environment (set and empty are both
// "exists").
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "qor/runtime/program.hpp"

namespace qor::runtime {
namespace {

TEST(CommandLine, ParamsAfterTheProgramName) {
  char program[] = "prog";
  char first[] = "radar_lock::*";
  char second[] = "lock*";
  char* argv[] = {program, first, second, nullptr};
  storeCommandLine(3, argv);
  // The count leaves out the program name, so an argc of 3 gives 2, while index 0 still reaches
  // the name.
  EXPECT_EQ(paramCount(), 2);
  EXPECT_EQ(paramStr(0), "prog");
  EXPECT_EQ(paramStr(1), "radar_lock::*");
  EXPECT_EQ(paramStr(2), "lock*");
  EXPECT_EQ(paramStr(3), "");
  EXPECT_EQ(paramStr(-1), "");
  // Storing again replaces the earlier command line. With an argc of 0 the count must stay at 0
  // rather than fall to -1, and even the program name reads as empty.
  storeCommandLine(0, nullptr);
  EXPECT_EQ(paramCount(), 0);
  EXPECT_EQ(paramStr(0), "");
}

constexpr const char* Variable = "QOR_RUNTIME_TEST_VARIABLE";

TEST(Environment, UnsetGivesTheDefault) {
  // The variable may have been inherited from the environment that started the test.
  unsetenv(Variable);
  EXPECT_FALSE(existsEnv(Variable));
  EXPECT_EQ(getEnv(Variable), "");
  EXPECT_EQ(getEnv(Variable, "fallback"), "fallback");
}

TEST(Environment, EmptyValueExistsAndIsNotReplaced) {
  setenv(Variable, "", 1);
  EXPECT_TRUE(existsEnv(Variable));
  EXPECT_EQ(getEnv(Variable, "fallback"), "");
  // The last argument, 1, lets setenv overwrite the empty value set above.
  setenv(Variable, "PRINT_FAILURES", 1);
  EXPECT_EQ(getEnv(Variable, "fallback"), "PRINT_FAILURES");
  unsetenv(Variable);
}

}  // namespace
}  // namespace qor::runtime
