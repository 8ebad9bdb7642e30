// Harness start-up and lazy initialisation: the abort setting by existence, the console
// formatter registered once, the command-line arguments taken in as a set, and a refused
// output level leaving both untouched.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/harness/unittest.hpp"
#include "qor/runtime/exceptions.hpp"
#include "qor/runtime/program.hpp"
#include "support/environment_guard.hpp"
#include "support/harness_fixture.hpp"

namespace {

using qor::harness::harnessState;
using qor::harness::testing_support::EnvironmentGuard;
using qor::harness::testing_support::HarnessFixture;

class InitializationTest : public HarnessFixture {
 protected:
  void storeArguments(std::vector<std::string> arguments) {
    arguments_ = std::move(arguments);
    argv_.clear();
    for (std::string& argument : arguments_) {
      argv_.push_back(argument.data());
    }
    argv_.push_back(nullptr);
    qor::runtime::storeCommandLine(static_cast<int>(arguments_.size()), argv_.data());
  }

 private:
  std::vector<std::string> arguments_;
  std::vector<char*> argv_;
};

TEST_F(InitializationTest, AbortOnErrorCountsByExistence) {
  struct Row {
    std::optional<std::string> value;
    bool abortOnError;
  };
  const std::vector<Row> rows = {{std::nullopt, false}, {"", true}, {"0", true}, {"1", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value.value_or("(absent)"));
    EnvironmentGuard environment;
    environment.set("QORTEST_ABORT_ON_ERROR", row.value);
    harnessState().setAbortOnError(!row.abortOnError);
    qor::harness::initHarness();
    EXPECT_EQ(harnessState().abortOnError(), row.abortOnError);
  }
}

TEST_F(InitializationTest, RegistersTheConsoleFormatterOnceAndTakesTheArguments) {
  EnvironmentGuard environment;
  environment.set("QORTEST_OUTPUT_LVL", "PRINT_FAILURES");
  environment.set("QORTEST_COLOR", "never");
  storeArguments({"program", "lock*", "", "-x", "lock*"});
  qor::harness::ensureInitialized();
  ASSERT_EQ(harnessState().formatters().size(), 1U);
  const auto console = std::dynamic_pointer_cast<qor::harness::ConsoleOutputFormatter>(
      harnessState().formatters().front());
  ASSERT_NE(console, nullptr);
  EXPECT_EQ(console->outputLevel(), qor::harness::OutputLevel::PRINT_FAILURES);
  EXPECT_FALSE(console->colorOutput());
  EXPECT_THAT(harnessState().filters(), ::testing::UnorderedElementsAre("lock*", "", "-x"));

  // Again: nothing changes, the same formatter stays.
  qor::harness::ensureInitialized();
  ASSERT_EQ(harnessState().formatters().size(), 1U);
  EXPECT_EQ(harnessState().formatters().front(), console);
  EXPECT_EQ(harnessState().filters().size(), 3U);
}

TEST_F(InitializationTest, KeepsAFormatterAlreadyRegistered) {
  auto recorder = addRecorder();
  storeArguments({"program"});
  qor::harness::ensureInitialized();
  ASSERT_EQ(harnessState().formatters().size(), 1U);
  EXPECT_EQ(harnessState().formatters().front(), recorder);
  EXPECT_TRUE(harnessState().filters().empty());
}

TEST_F(InitializationTest, RefusedOutputLevelLeavesFormattersAndFiltersUntouched) {
  EnvironmentGuard environment;
  environment.set("QORTEST_OUTPUT_LVL", "bogus");
  storeArguments({"program", "lock*"});
  EXPECT_THROW(qor::harness::ensureInitialized(), qor::runtime::ValueError);
  EXPECT_TRUE(harnessState().formatters().empty());
  EXPECT_TRUE(harnessState().filters().empty());
}

TEST_F(InitializationTest, NoFiltersSelectEveryTest) {
  EXPECT_TRUE(qor::harness::shouldRun("any", "thing"));
  harnessState().addFilter("x");
  harnessState().addFilter("y");
  EXPECT_FALSE(qor::harness::shouldRun("any", "thing"));
  harnessState().addFilter("thing");
  EXPECT_TRUE(qor::harness::shouldRun("any", "thing"));
}

}  // namespace
