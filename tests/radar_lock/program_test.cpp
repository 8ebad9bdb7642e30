// The test program against the real controller, run in-process: all fourteen tests pass in
// table order under their exact names and the status is 0; filters narrow the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_run.hpp"
#include "radar_lock/radar_lock.hpp"

namespace {

using radar_lock_program::passingLog;
using radar_lock_program::radarLockTestNames;
using radar_lock_program::runProgram;

TEST(ProgramTest, AllFourteenTestsPassInTableOrder) {
  const auto run = runProgram({});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.log, passingLog(radarLockTestNames()));
  // Test 14 leaves the overshoot at its default.
  EXPECT_EQ(radar_lock::overShootDeg, radar_lock::DefaultOvershootDeg);
}

TEST(ProgramTest, FiltersSelectTests) {
  const auto& names = radarLockTestNames();
  struct Row {
    std::vector<std::string> arguments;
    std::vector<std::string> selected;
  };
  const std::vector<Row> rows = {
      {{"radar_lock::clamp*"}, {names[7], names[8]}},
      {{"init resets overshoot"}, {names[13]}},
      {{"nothing"}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments.front());
    const auto run = runProgram(row.arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.log, passingLog(row.selected));
  }
}

}  // namespace
