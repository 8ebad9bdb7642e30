// The test program against a scripted controller, run in-process: every check's failure
// message (path, line, column, text) and operand lines, pinned for all fourteen tests, and the
// failure texts for wrong values, each test failing alone while the others still run.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "program_run.hpp"
#include "radar_lock/radar_lock.hpp"
#include "scripted_controller.hpp"

namespace {

using radar_lock_program::radarLockTestNames;
using radar_lock_program::runProgram;

// Runs the test program with a controller whose answers are set through variables, and compares
// the recorded event log with an expected one. A test scripts the controller first and then calls
// runProgram; logOf builds the expectation from failure lines placed by test index. Positions such
// as (13, 15) are the line and column of a check in the program's source, so moving a check there
// means changing them here. The scripted values and the overshoot are globals that outlive a run,
// hence the reset around each test.
const std::string ProgramSource = QOR_RADAR_LOCK_TEST_PROGRAM_SOURCE;

// The position follows the path with no space, as in "(45, 15): Check failed: rate == 45.0" right
// after the file name.
std::string failed(const std::string& position, const std::string& expression) {
  return ProgramSource + position + ": Check failed: " + expression;
}

// The log of a run in which each test fails with the given lines (empty: the test passes).
std::vector<std::string> logOf(const std::vector<std::vector<std::string>>& failures) {
  std::vector<std::string> log = {"suiteStarted radar_lock"};
  // The index picks the test name, so failures may be shorter than the name table, which cuts the
  // log after its last entry, but must not be longer.
  for (std::size_t i = 0; i < failures.size(); ++i) {
    const std::string& test = radarLockTestNames()[i];
    log.push_back("testStarted " + test);
    std::string status = "OK";
    if (!failures[i].empty()) {
      std::string line = "failureOccurred ";
      for (std::size_t j = 0; j < failures[i].size(); ++j) {
        // A failure is one log entry: the message and its operand lines, joined by " | ".
        line += (j == 0 ? "" : " | ") + failures[i][j];
      }
      log.push_back(line);
      status = "FAILED";
    }
    log.push_back("testEnded radar_lock/" + test + " " + status);
  }
  log.push_back("suiteEnded");
  return log;
}

class ProgramDoubleTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    scripted_controller::reportedRate = radar_lock::DefaultOvershootDeg;
    scripted_controller::initResets = true;
    // Assigned directly because a run with initResets off can end with the overshoot still at
    // 20.0.
    radar_lock::overShootDeg = radar_lock::DefaultOvershootDeg;
  }
};

TEST_F(ProgramDoubleTest, EveryCheckFailsWithItsFixedTexts) {
  // NaN makes ==, <, <= and >= all false, so this one value fails every check on the rate. The
  // fourteenth test looks at overShootDeg instead and fails only because init is told not to
  // reset.
  scripted_controller::reportedRate = std::numeric_limits<double>::quiet_NaN();
  scripted_controller::initResets = false;
  const std::vector<std::string> defaultOvershoot = {"rate was nan", "DefaultOvershootDeg was 5.0"};
  const std::string onTarget = "rate == DefaultOvershootDeg";
  // Takes rest by value, so the shared defaultOvershoot lines are copied and stay unchanged for
  // the next entry.
  const auto withLines = [](std::string first, std::vector<std::string> rest) {
    rest.insert(rest.begin(), std::move(first));
    return rest;
  };
  // One entry per test, in table order. A literal operand gets no line of its own: rate == 45.0
  // reports just the rate, while a comparison with DefaultOvershootDeg reports both sides.
  const std::vector<std::vector<std::string>> failures = {
      withLines(failed("(13, 15)", onTarget), defaultOvershoot),
      withLines(failed("(18, 15)", onTarget), defaultOvershoot),
      withLines(failed("(22, 15)", onTarget), defaultOvershoot),
      withLines(failed("(26, 15)", onTarget), defaultOvershoot),
      withLines(failed("(30, 15)", onTarget), defaultOvershoot),
      {failed("(35, 51)", "abs(rate - (20.0 + DefaultOvershootDeg)) < 1e-9"),
       "abs(rate - (20.0 + DefaultOvershootDeg)) was nan"},
      {failed("(40, 52)", "abs(rate - (-20.0 - DefaultOvershootDeg)) < 1e-9"),
       "abs(rate - (-20.0 - DefaultOvershootDeg)) was nan"},
      {failed("(45, 15)", "rate == 45.0"), "rate was nan"},
      {failed("(49, 15)", "rate == -45.0"), "rate was nan"},
      {failed("(54, 27)", "abs(rate - 35.0) < 1e-9"), "abs(rate - 35.0) was nan"},
      {failed("(59, 30)", "abs(rate - (-35.0)) < 1e-9"), "abs(rate - (-35.0)) was nan"},
      {failed("(64, 15)", "rate <= 45.0"), "rate was nan"},
      {failed("(68, 15)", "rate >= -45.0"), "rate was nan"},
      {failed("(74, 23)", "overShootDeg == DefaultOvershootDeg"), "overShootDeg was 20.0",
       "DefaultOvershootDeg was 5.0"},
  };
  const auto run = runProgram({});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.log, logOf(failures));
}

TEST_F(ProgramDoubleTest, NaNFailsThirteenTestsAndResettingInitStillPasses) {
  scripted_controller::reportedRate = std::numeric_limits<double>::quiet_NaN();
  const auto run = runProgram({});
  EXPECT_EQ(run.status, 1);
  // Two suite lines, a start and an end for each of fourteen tests, and thirteen failures: 2 + 28
  // + 13 = 43.
  ASSERT_EQ(run.log.size(), 2U + 14U * 2U + 13U);
  // The last entry is suiteEnded, so the one before it is the end of the fourteenth test.
  EXPECT_EQ(run.log.at(run.log.size() - 2), "testEnded radar_lock/init resets overshoot OK");
}

TEST_F(ProgramDoubleTest, WrongValuesShowInTheOperandLines) {
  struct Row {
    std::size_t test;
    double rate;
    std::vector<std::string> lines;
  };
  // The rates are exactly representable in binary, so the differences print short: 26.0 against
  // 25.0 gives 1.0, and -24.5 against -25.0 gives 0.5.
  const std::vector<Row> rows = {
      {0,
       10.0,
       {failed("(13, 15)", "rate == DefaultOvershootDeg"), "rate was 10.0",
        "DefaultOvershootDeg was 5.0"}},
      {1,
       0.0,
       {failed("(18, 15)", "rate == DefaultOvershootDeg"), "rate was 0.0",
        "DefaultOvershootDeg was 5.0"}},
      {5,
       26.0,
       {failed("(35, 51)", "abs(rate - (20.0 + DefaultOvershootDeg)) < 1e-9"),
        "abs(rate - (20.0 + DefaultOvershootDeg)) was 1.0"}},
      {6,
       -24.5,
       {failed("(40, 52)", "abs(rate - (-20.0 - DefaultOvershootDeg)) < 1e-9"),
        "abs(rate - (-20.0 - DefaultOvershootDeg)) was 0.5"}},
      {7, 44.0, {failed("(45, 15)", "rate == 45.0"), "rate was 44.0"}},
      {9, 35.25, {failed("(54, 27)", "abs(rate - 35.0) < 1e-9"), "abs(rate - 35.0) was 0.25"}},
      {10,
       -34.5,
       {failed("(59, 30)", "abs(rate - (-35.0)) < 1e-9"), "abs(rate - (-35.0)) was 0.5"}},
      {11, 45.5, {failed("(64, 15)", "rate <= 45.0"), "rate was 45.5"}},
      {12, -1e300, {failed("(68, 15)", "rate >= -45.0"), "rate was -1e+300"}},
  };
  for (const Row& row : rows) {
    const std::string& test = radarLockTestNames()[row.test];
    SCOPED_TRACE(test);
    scripted_controller::reportedRate = row.rate;
    // The test's full name serves as the filter, so the program runs that one alone.
    const auto run = runProgram({test});
    EXPECT_EQ(run.status, 1);
    // Just long enough to reach the selected index: for test 5 there are six entries, the first
    // five empty. logOf reports those five as passing, and the erase below removes them.
    std::vector<std::vector<std::string>> failures(row.test + 1);
    failures[row.test] = row.lines;
    std::vector<std::string> expected = logOf(failures);
    // Only the selected test appears: drop the others' start and end.
    std::erase_if(expected, [&](const std::string& line) {
      // The suite lines and the failure line begin differently and are kept whatever they contain.
      return (line.starts_with("testStarted ") || line.starts_with("testEnded ")) &&
             line.find(test) == std::string::npos;
    });
    EXPECT_EQ(run.log, expected);
  }
}

}  // namespace
