// Processes that the end of a test's process group does not reach: a test's process that leaves
// its group for the run's own is ended by its pid when it stops there, and at an interrupt when it
// waits deaf to SIGTERM; the child of a death check whose statement never ends goes
// with the test's process in a run in one process, at the time limit, SIGTERM or Ctrl-C, and
// holds the run's output no longer. Each process notes its pid; after the run (its output read to
// the end) none is left.
#include <signal.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings_run.hpp"

namespace qor::e2e {
namespace {

using qor::testing::ChildOutcome;
using qor::testing::describeEnd;

struct LeftCase {
  const char* name;
  const char* test;
  Environment env;
  int interruptSignal;  // sent once the test says it waits; 0: none
  const char* end;
  const char* line;  // a line of the report or of standard error; null: none checked
};

void PrintTo(const LeftCase& c, std::ostream* os) { *os << c.name; }

class LeftProcesses : public ::testing::TestWithParam<LeftCase> {};

TEST_P(LeftProcesses, EndWithTheRun) {
  const LeftCase& c = GetParam();
  const std::string pids = scratchFolder(std::string("LeftProcesses") + c.name) + "/pids";
  Environment env = c.env;
  env.emplace_back("FIXTURE_PID_FILE", pids);
  const ChildOutcome outcome = qor::testing::runChild(
      {.program = FixtureProgram,
       .args = {c.test},
       .env = env,
       .interruptWhenReady = c.interruptSignal != 0,
       .interruptSignal = c.interruptSignal != 0 ? c.interruptSignal : SIGINT});
  EXPECT_EQ(describeEnd(outcome.waitStatus), c.end) << outcome.out << outcome.err;
  if (c.line != nullptr) {
    EXPECT_NE((outcome.out + outcome.err).find(c.line), std::string::npos)
        << outcome.out << outcome.err;
  }
  const std::vector<pid_t> left = notedPids(pids);
  EXPECT_EQ(left.size(), 1U);
  for (const pid_t pid : left) {
    EXPECT_TRUE(processEnds(pid)) << "process " << pid << " survived";
    ::kill(pid, SIGKILL);
  }
}

const char* const Stops = "strays::leaves its group and stops";
const char* const Deaf = "strays::leaves its group and ignores SIGTERM";
const char* const Hangs = "deaths::its statement hangs";

INSTANTIATE_TEST_SUITE_P(
    Fixture, LeftProcesses,
    ::testing::Values(
        // Stopped outside its group, it is still the parent's child: the stop is seen, and the
        // process ended by its pid, with no time limit to wait for.
        LeftCase{"StoppedStrayInAWorker",
                 Stops,
                 {{"QORTEST_JOBS", "1"}},
                 0,
                 "exit status 1",
                 "\n    died: stopped by SIGSTOP\n  [FAILED] leaves its group and stops\n"},
        LeftCase{"StoppedStrayInAFreshProcess",
                 Stops,
                 {{"QORTEST_ISOLATE", "1"}, {"QORTEST_TIMEOUT", "1"}},
                 0,
                 "exit status 1",
                 "\n    died: stopped by SIGSTOP\n  [FAILED] leaves its group and stops\n"},
        LeftCase{"DeafStrayAtSigtermInAWorker",
                 Deaf,
                 {{"QORTEST_JOBS", "1"}},
                 SIGTERM,
                 "exit status 1",
                 "Error: the run was ended by SIGTERM\n"},
        LeftCase{"DeafStrayAtSigterm",
                 Deaf,
                 {{"QORTEST_ISOLATE", "1"}},
                 SIGTERM,
                 "exit status 1",
                 "Error: the run was ended by SIGTERM\n"},
        LeftCase{
            "DeafStrayAtCtrlC", Deaf, {{"QORTEST_JOBS", "1"}}, SIGINT, "killed by SIGINT", nullptr},
        LeftCase{"HangingDeathCheckAtItsLimit",
                 Hangs,
                 {{"QORTEST_TIMEOUT", "1"}},
                 0,
                 "exit status 1",
                 "Error: the test \"deaths::its statement hangs\" timed out after 1 s\n"},
        LeftCase{"HangingDeathCheckAtSigterm", Hangs, {}, SIGTERM, "killed by SIGTERM", nullptr},
        LeftCase{"HangingDeathCheckAtCtrlC", Hangs, {}, SIGINT, "killed by SIGINT", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qor::e2e
