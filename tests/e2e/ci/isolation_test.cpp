// Isolated, timed and parallel runs on the harness's fixture program: each setting's report,
// status and order (the same report with any number of jobs), a test that dies recorded in the
// JUnit report, a hang stopped by the timeout with or without isolation (whatever the test does
// with the limit's signal), Ctrl-C during a parallel run, and the one smoke case of a refused
// value (the reader's table has the rest).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golden.hpp"
#include "program_case.hpp"
#include "run_expectation.hpp"
#include "settings_run.hpp"

namespace qor::e2e {
namespace {

using qor::testing::describeEnd;

// A passing, a failing, a crashing, an aborting, an exiting, a printing and a hanging test.
const std::vector<std::string> EveryKind = {
    "basic::passes", "basic::fails", "crashes::segfault", "crashes::abort",
    "exits::exit 3", "exits::after", "isolation::*",      "hangs::blocks in a system call",
    "hangs::after"};

// Isolated, a test also may leave a process behind that holds its output: it has finished when
// its own process has. (In one process that test would hold the runner's pipes.)
std::vector<std::string> everyKindAndALeftover() {
  std::vector<std::string> filters = EveryKind;
  filters.push_back("leftovers::*");
  return filters;
}

class Isolation : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(Isolation, ReportsEveryTestInRunOrder) { EXPECT_TRUE(matchesGoldens(GetParam())); }

// The time limit applies to every test of the run: a second leaves a loaded machine or a
// sanitizer build ample room for the tests that do finish.
INSTANTIATE_TEST_SUITE_P(
    Fixture, Isolation,
    ::testing::Values(ProgramCase{.name = "Isolated",
                                  .program = FixtureProgram,
                                  .args = everyKindAndALeftover(),
                                  .env = {{"QORTEST_ISOLATE", "1"}, {"QORTEST_TIMEOUT", "1"}},
                                  .outGolden = "isolation.txt",
                                  .end = "exit status 1"},
                      // Three at once: the same report, byte for byte.
                      ProgramCase{.name = "ThreeJobs",
                                  .program = FixtureProgram,
                                  .args = everyKindAndALeftover(),
                                  .env = {{"QORTEST_JOBS", "3"}, {"QORTEST_TIMEOUT", "1"}},
                                  .outGolden = "isolation.txt",
                                  .end = "exit status 1"},
                      // In one process the first crash ends the run.
                      ProgramCase{.name = "InOneProcess",
                                  .program = FixtureProgram,
                                  .args = EveryKind,
                                  .outGolden = "isolation.one_process.txt",
                                  .errGolden = "isolation.one_process.stderr.txt",
                                  .end = "killed by SIGSEGV"}),
    ProgramCaseName());

// A test that ignores, catches or blocks the limit's signal is stopped all the same, at the first
// test past its limit: in one process the run ends there with status 1, isolated each such test
// fails and the run goes on. Where the test's thread cannot take the signal, the line comes
// without a traceback.
class TimeLimit : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(TimeLimit, HoldsWhateverTheTestDoesWithSignals) { EXPECT_TRUE(matchesGoldens(GetParam())); }

ProgramCase limitInOneProcess(const char* name, const char* test, const char* errGolden) {
  return ProgramCase{.name = name,
                     .program = ProcessFixture,
                     .args = {std::string("signals::") + test, "signals::after"},
                     .env = {{"QORTEST_TIMEOUT", "0.25"}},
                     .outGolden = "time_limit.one_process.txt",
                     .errGolden = errGolden,
                     .end = "exit status 1"};
}

INSTANTIATE_TEST_SUITE_P(
    Fixture, TimeLimit,
    ::testing::Values(
        limitInOneProcess("Ignored", "ignores the limit's signal", "time_limit.ignored.stderr.txt"),
        limitInOneProcess("Handled", "handles the limit's signal", "time_limit.handled.stderr.txt"),
        limitInOneProcess("Blocked", "blocks every signal", "time_limit.blocked.stderr.txt"),
        limitInOneProcess("BlockedAndReturnedLate", "blocks every signal and returns late",
                          "time_limit.returned_late.stderr.txt"),
        ProgramCase{.name = "Isolated",
                    .program = ProcessFixture,
                    .args = {"signals::*"},
                    .env = {{"QORTEST_ISOLATE", "1"}, {"QORTEST_TIMEOUT", "0.25"}},
                    .outGolden = "time_limit.isolated.txt",
                    .end = "exit status 1"}),
    ProgramCaseName());

// A test that returns past its limit fails whether or not the watchdog woke before it returned:
// the clock at its end judges it, in one process and in every kind of test process alike.
class ReturnedLate : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ReturnedLate, FailsAsTimedOut) { EXPECT_TRUE(matchesGoldens(GetParam())); }

ProgramCase returnsLate(const char* name, std::vector<std::pair<std::string, std::string>> env,
                        const char* outGolden, const char* errGolden) {
  env.emplace_back("QORTEST_TIMEOUT", "0.000001");
  env.emplace_back("FIXTURE_BLOCK_ALARM", "1");
  return ProgramCase{.name = name,
                     .program = ProcessFixture,
                     .args = {"past limit::returns past its limit"},
                     .env = std::move(env),
                     .outGolden = outGolden,
                     .errGolden = errGolden,
                     .end = "exit status 1"};
}

INSTANTIATE_TEST_SUITE_P(
    Fixture, ReturnedLate,
    ::testing::Values(returnsLate("ReturnedLateInOneProcess", {}, "returned_late.one_process.txt",
                                  "returned_late.one_process.stderr.txt"),
                      returnsLate("ReturnedLateInAWorker", {{"QORTEST_JOBS", "2"}},
                                  "returned_late.txt", nullptr),
                      returnsLate("ReturnedLateIsolated", {{"QORTEST_ISOLATE", "1"}},
                                  "returned_late.txt", nullptr)),
    ProgramCaseName());

TEST(Isolation, ATimeoutWithoutIsolationEndsTheRunWithWhereTheTestWas) {
  const qor::testing::ChildOutcome actual =
      runWith(FixtureProgram, {{"QORTEST_TIMEOUT", "1"}},
              {"basic::passes", "hangs::blocks in a system call", "hangs::after"});
  if (refreshingGoldens()) {
    refreshGolden("timeout.stderr.txt", actual.err);
  }
  EXPECT_TRUE(sameRun("Timeout",
                      {"\n[Suite] basic\n  [OK] passes\n\n[Suite] hangs\n",
                       loadGolden("timeout.stderr.txt"), "exit status 1"},
                      actual));
}

// The line is made before the watch is armed, whatever the name's length: none is cut.
TEST(Isolation, ATimeoutLineNamesALongTestWhole) {
  const std::string name(3000, 'n');
  const qor::testing::ChildOutcome actual =
      runWith(FixtureProgram, {{"QORTEST_TIMEOUT", "1"}, {"FIXTURE_ODD_NAMES", "1"}},
              {"odd names::" + name});
  const std::string line = "Error: the test \"odd names::" + name + "\" timed out after 1 s\n";
  EXPECT_EQ(actual.out, "\n[Suite] odd names\n");
  ASSERT_GE(actual.err.size(), line.size());
  EXPECT_EQ(actual.err.substr(actual.err.size() - line.size()), line);
  EXPECT_EQ(describeEnd(actual.waitStatus), "exit status 1");
}

TEST(Isolation, JunitRecordsATestThatDiedAsAnError) {
  const std::string folder = scratchFolder("JunitRecordsATestThatDiedAsAnError");
  const qor::testing::ChildOutcome outcome =
      runWith(FixtureProgram, {{"QORTEST_JOBS", "2"}, {"QORTEST_JUNIT_XML", folder + "/r.xml"}},
              {"basic::passes", "crashes::segfault"});
  EXPECT_EQ(describeEnd(outcome.waitStatus), "exit status 1");
  const std::string xml = readFile(folder + "/r.xml");
  EXPECT_NE(xml.find("<testsuites tests=\"2\" failures=\"0\" errors=\"1\""), std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<error type=\"died\" message=\"died: killed by SIGSEGV\">"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("SIGSEGV: Illegal storage access."), std::string::npos) << xml;
}

TEST(Isolation, CtrlCEndsEveryChildAndReportsWhatFinished) {
  // One worker: the passing test has finished before the hanging one asks for the interrupt.
  const qor::testing::ChildOutcome outcome =
      qor::testing::runChild({.program = FixtureProgram,
                              .args = {"basic::passes", "hangs::tells it waits", "hangs::after"},
                              .env = {{"QORTEST_JOBS", "1"}},
                              .interruptWhenReady = true});
  EXPECT_EQ(describeEnd(outcome.waitStatus), "killed by SIGINT");
  EXPECT_NE(outcome.out.find("[Suite] basic\n  [OK] passes\n"), std::string::npos) << outcome.out;
  EXPECT_EQ(outcome.out.find("tells it waits"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.err.find("SIGINT: Interrupted by Ctrl-C.\n"), std::string::npos) << outcome.err;
}

TEST(Isolation, ARefusedValueRunsNothing) {
  const qor::testing::ChildOutcome outcome =
      runWith(FixtureProgram, {{"QORTEST_JOBS", "0"}}, {"basic::passes"});
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "Error: QORTEST_JOBS=\"0\" must be at least 1\n");
  EXPECT_EQ(describeEnd(outcome.waitStatus), "exit status 1");
}

}  // namespace
}  // namespace qor::e2e
