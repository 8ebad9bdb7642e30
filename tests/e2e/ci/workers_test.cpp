// Runs in worker processes (QORTEST_JOBS) and in a fresh process per test (QORTEST_ISOLATE=1):
// the report of a run by workers is the serial report byte for byte, with each setting and with
// tests that crash, exit, time out or run out of memory in the middle of the run; one worker keeps
// its state through repetitions as one process does; a test that closes its worker's sockets
// leaves the next test to another worker; a test reads an empty standard input, and one whose
// process stops fails; workers start as far as the open-file limit allows; no process a test
// leaves behind survives a time-out, Ctrl-C, SIGTERM, SIGHUP or the end of the run; and a flood
// of output, or of failures, is cut to its head and tail, on the console and in the JUnit report.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "program_case.hpp"
#include "run_expectation.hpp"
#include "settings_run.hpp"
#include "text_difference.hpp"

namespace qor::e2e {
namespace {

using qor::testing::ChildOutcome;
using qor::testing::describeEnd;

// The same report, but for the times it shows.
::testing::AssertionResult sameOutcome(const ChildOutcome& got, const ChildOutcome& want) {
  if (timesAsWildcards(got.out) == timesAsWildcards(want.out) && got.err == want.err &&
      got.waitStatus == want.waitStatus) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "stdout:\n"
                                       << got.out << "\nwanted:\n"
                                       << want.out << "\nstderr:\n"
                                       << got.err << "\nwanted:\n"
                                       << want.err << "\nend: " << describeEnd(got.waitStatus)
                                       << ", wanted: " << describeEnd(want.waitStatus);
}

Environment with(Environment env, const Environment& more) {
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

// Tests of three suites that pass, fail and raise without ending their process or printing.
const std::vector<std::string> Ordinary = {
    "basic::*",
    "exits::after",
    "hangs::after",
};

struct SettingsCase {
  const char* name;
  Environment env;
};
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

class Workers : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(Workers, ReportAsTheSerialRunDoes) {
  const Environment env = GetParam().env;
  const ChildOutcome serial = runWith(FixtureProgram, env, Ordinary);
  for (const char* jobs : {"1", "2", "3"}) {
    EXPECT_TRUE(
        sameOutcome(runWith(FixtureProgram, with(env, {{"QORTEST_JOBS", jobs}}), Ordinary), serial))
        << jobs << " jobs";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixture, Workers,
    ::testing::Values(SettingsCase{"Plain", {}},
                      SettingsCase{"Shuffled", {{"QORTEST_SHUFFLE", "7"}}},
                      SettingsCase{"Sharded",
                                   {{"QORTEST_TOTAL_SHARDS", "2"}, {"QORTEST_SHARD_INDEX", "1"}}},
                      SettingsCase{"Repeated", {{"QORTEST_REPEAT", "2"}}},
                      SettingsCase{"AbortOnError", {{"QORTEST_ABORT_ON_ERROR", "1"}}},
                      SettingsCase{"Summary", {{"QORTEST_SUMMARY", "1"}}},
                      SettingsCase{"FailuresOnly", {{"QORTEST_OUTPUT_LVL", "PRINT_FAILURES"}}},
                      SettingsCase{"Selected", {{"QORTEST_EXACT", "basic::fails"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Workers, RadarLockReportsAsItsSerialRunDoes) {
  const ChildOutcome serial = runWith(RealProgram, {});
  EXPECT_TRUE(sameOutcome(runWith(RealProgram, {{"QORTEST_JOBS", "2"}}), serial));
  EXPECT_TRUE(sameOutcome(runWith(RealProgram, {{"QORTEST_ISOLATE", "1"}}), serial));
}

// The JUnit report too, but for the times it records.
TEST(Workers, WriteTheSerialJunitReport) {
  const std::string folder = scratchFolder();
  const auto junit = [&](const Environment& more) {
    runWith(FixtureProgram, with({{"QORTEST_JUNIT_XML", folder + "/r.xml"}}, more), Ordinary);
    return std::regex_replace(readFile(folder + "/r.xml"),
                              std::regex(R"((time|timestamp)="[^"]*")"), "$1=\"\"");
  };
  const std::string serial = junit({});
  EXPECT_NE(serial.find("<testcase"), std::string::npos) << serial;
  EXPECT_EQ(junit({{"QORTEST_JOBS", "2"}}), serial);
}

// A crash, an exit, the out-of-memory stop and a time-out between tests that pass: each fails
// with how its process ended, a new worker takes the next test, and the report is the serial one
// (each test in a fresh process, one at a time).
TEST(Workers, ReportProcessesThatEndMidRunAsTheSerialRunDoes) {
  std::vector<std::string> tests = {"basic::passes",
                                    "crashes::segfault",
                                    "exits::exit 3",
                                    "exits::after",
                                    "hangs::blocks in a system call",
                                    "hangs::after",
                                    "isolation::*"};
#ifndef QOR_SANITIZE
  // ASan keeps its own operator new, and needs more address space than the test leaves.
  tests.push_back("crashes::runs out of memory");
#endif
  const Environment limit = {{"QORTEST_TIMEOUT", "1"}};
  const ChildOutcome serial =
      runWith(FixtureProgram, with(limit, {{"QORTEST_ISOLATE", "1"}}), tests);
  EXPECT_EQ(describeEnd(serial.waitStatus), "exit status 1");
  for (const char* death : {"    died: killed by SIGSEGV\n", "    died: exit status 1\n",
                            "    timed out after 1 s\n", "  [OK] after\n"}) {
    EXPECT_NE(serial.out.find(death), std::string::npos) << death << serial.out;
  }
#ifndef QOR_SANITIZE
  EXPECT_NE(serial.out.find("    died: exit status 1\n    out of memory\n  [FAILED] runs out of "
                            "memory\n"),
            std::string::npos)
      << serial.out;
#endif
  EXPECT_TRUE(
      sameOutcome(runWith(FixtureProgram, with(limit, {{"QORTEST_JOBS", "2"}}), tests), serial));
  EXPECT_TRUE(
      sameOutcome(runWith(FixtureProgram,
                          with(limit, {{"QORTEST_JOBS", "3"}, {"QORTEST_ISOLATE", "1"}}), tests),
                  serial));
}

// A test that fails when its process ran it before: one worker runs the repetitions as one
// process does.
TEST(Workers, KeepTheirStateThroughRepetitions) {
  const Environment twice = {{"QORTEST_REPEAT", "2"}};
  const ChildOutcome serial = runWith(ProcessFixture, twice, {"repeats::*"});
  EXPECT_EQ(describeEnd(serial.waitStatus), "exit status 1");
  EXPECT_NE(serial.out.find("    ++runs was 2\n  [FAILED] runs once\n"), std::string::npos)
      << serial.out;
  EXPECT_TRUE(sameOutcome(
      runWith(ProcessFixture, with(twice, {{"QORTEST_JOBS", "1"}}), {"repeats::*"}), serial));
}

// A test that closes its worker's command socket passes, and the worker ends after it: each next
// test runs in a worker that takes it, and passes.
TEST(Workers, RunTheTestAfterOneThatClosedTheirSockets) {
  const ChildOutcome serial = runWith(ProcessFixture, {}, {"sockets::*"});
  EXPECT_EQ(describeEnd(serial.waitStatus), "exit status 0");
  EXPECT_TRUE(
      sameOutcome(runWith(ProcessFixture, {{"QORTEST_JOBS", "1"}}, {"sockets::*"}), serial));
}

// The program's standard input holds a byte; a test in a worker or a fresh process reads none.
TEST(Workers, GiveTheirTestsAnEmptyStandardInput) {
  const std::string input = scratchFolder() + "/input";
  std::ofstream(input) << "x";
  for (const char* setting : {"QORTEST_JOBS", "QORTEST_ISOLATE"}) {
    const ChildOutcome outcome =
        runWith("/bin/sh", {{setting, "1"}, {"FIXTURE_INPUT", input}},
                {"-c", "exec \"$0\" \"$@\" < \"$FIXTURE_INPUT\"", ProcessFixture, "input::*"});
    EXPECT_EQ(outcome.out, "\n[Suite] input\n  [OK] reads nothing\n") << setting;
    EXPECT_EQ(describeEnd(outcome.waitStatus), "exit status 0") << setting;
  }
}

// A stopped process would hold its test for ever: the test fails saying what stopped it, and the
// run goes on.
TEST(Workers, FailATestWhoseProcessStops) {
  for (const char* setting : {"QORTEST_JOBS", "QORTEST_ISOLATE"}) {
    const ChildOutcome outcome = runWith(ProcessFixture, {{setting, "1"}}, {"stops::*"});
    EXPECT_EQ(outcome.out,
              "\n[Suite] stops\n    died: stopped by SIGTTIN\n  [FAILED] as if it read the "
              "terminal\n  [OK] after\n")
        << setting;
    EXPECT_EQ(outcome.err, "") << setting;
    EXPECT_EQ(describeEnd(outcome.waitStatus), "exit status 1") << setting;
  }
}

// Far more workers than the open-file limit leaves room for: the tests run in those that fit,
// with a line that says how many, and report as the serial run does.
TEST(Workers, StartAsManyAsTheOpenFileLimitLeavesRoomFor) {
  const ChildOutcome serial = runWith(FixtureProgram, {}, Ordinary);
  std::vector<std::string> args = {"-c", "ulimit -n 20 && exec \"$0\" \"$@\"", FixtureProgram};
  args.insert(args.end(), Ordinary.begin(), Ordinary.end());
  const ChildOutcome outcome = runWith("/bin/sh", {{"QORTEST_JOBS", "500"}}, args);
  EXPECT_EQ(outcome.out, serial.out);
  EXPECT_EQ(describeEnd(outcome.waitStatus), describeEnd(serial.waitStatus));
  const std::regex line(
      "Warning: the limit on open files leaves room for ([1-9][0-9]?) of the 500 processes that "
      "QORTEST_JOBS asks for; the tests run in \\1\n");
  EXPECT_TRUE(std::regex_match(outcome.err, line)) << outcome.err;
}

// ---- Nothing left behind

struct SurvivorCase {
  const char* name;
  Environment env;
  int interruptSignal;  // 0: none
  const char* end;
  const char* err;  // the whole of standard error, or null when only the end is checked
};

void PrintTo(const SurvivorCase& c, std::ostream* os) { *os << c.name; }

class NothingLeftBehind : public ::testing::TestWithParam<SurvivorCase> {};

TEST_P(NothingLeftBehind, NoProcessATestLeftSurvivesTheRun) {
  const SurvivorCase& c = GetParam();
  const std::string pids = scratchFolder() + "/pids";
  const ChildOutcome outcome = qor::testing::runChild(
      {.program = FixtureProgram,
       .args = {"survivors::*"},
       .env = with(c.env, {{"FIXTURE_PID_FILE", pids}}),
       .interruptWhenReady = c.interruptSignal != 0,
       .interruptSignal = c.interruptSignal != 0 ? c.interruptSignal : SIGINT});
  EXPECT_EQ(describeEnd(outcome.waitStatus), c.end) << outcome.out << outcome.err;
  if (c.err != nullptr) {
    EXPECT_EQ(outcome.err, c.err);
  }
  const std::vector<pid_t> left = notedPids(pids);
  // The test that waits has left its process before it waits, or before it was interrupted.
  EXPECT_GE(left.size(), 1U);
  for (const pid_t pid : left) {
    EXPECT_TRUE(processEnds(pid)) << "process " << pid << " survived";
    ::kill(pid, SIGKILL);
  }
}

const Environment Workers2 = {{"QORTEST_JOBS", "2"}};
const Environment Fresh = {{"QORTEST_ISOLATE", "1"}};

INSTANTIATE_TEST_SUITE_P(
    Fixture, NothingLeftBehind,
    ::testing::Values(
        SurvivorCase{"TimeOutAndEndOfRunInWorkers", with(Workers2, {{"QORTEST_TIMEOUT", "0.25"}}),
                     0, "exit status 1", nullptr},
        SurvivorCase{"TimeOutAndEndOfRunInFreshProcesses",
                     with(Fresh, {{"QORTEST_TIMEOUT", "0.25"}}), 0, "exit status 1", nullptr},
        SurvivorCase{"CtrlCInWorkers", Workers2, SIGINT, "killed by SIGINT", nullptr},
        SurvivorCase{"CtrlCInFreshProcesses", Fresh, SIGINT, "killed by SIGINT", nullptr},
        SurvivorCase{"SigtermInWorkers", Workers2, SIGTERM, "exit status 1",
                     "Error: the run was ended by SIGTERM\n"},
        SurvivorCase{"SigtermInFreshProcesses", Fresh, SIGTERM, "exit status 1",
                     "Error: the run was ended by SIGTERM\n"},
        SurvivorCase{"SighupInWorkers", Workers2, SIGHUP, "exit status 1",
                     "Error: the run was ended by SIGHUP\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// At an interrupt the tests that finished are reported, one that crashed among them.
TEST(NothingLeftBehind, AnInterruptReportsTheTestsThatFinished) {
  const ChildOutcome outcome =
      qor::testing::runChild({.program = FixtureProgram,
                              .args = {"basic::passes", "crashes::abort", "hangs::tells it waits"},
                              .env = {{"QORTEST_ISOLATE", "1"}},
                              .interruptWhenReady = true,
                              .interruptSignal = SIGTERM});
  EXPECT_EQ(describeEnd(outcome.waitStatus), "exit status 1");
  EXPECT_EQ(outcome.err, "Error: the run was ended by SIGTERM\n");
  EXPECT_NE(outcome.out.find("[Suite] basic\n  [OK] passes\n"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("    died: killed by SIGABRT\n"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("  [FAILED] abort\n"), std::string::npos) << outcome.out;
  EXPECT_EQ(outcome.out.find("tells it waits"), std::string::npos) << outcome.out;
}

// ---- The output bound

TEST(OutputLimit, AFloodShowsItsHeadAndTail) {
  EXPECT_TRUE(
      matchesGoldens(ProgramCase{.name = "Flood",
                                 .program = FixtureProgram,
                                 .args = {"floods::floods and fails"},
                                 .env = {{"QORTEST_JOBS", "1"}, {"QORTEST_OUTPUT_LIMIT", "64"}},
                                 .outGolden = "workers.flood.txt",
                                 .end = "exit status 1"}));
}

// 40 failed checks in 600 bytes: the first and the last, and a line for those between.
TEST(OutputLimit, AFloodOfFailuresShowsTheFirstAndTheLast) {
  EXPECT_TRUE(
      matchesGoldens(ProgramCase{.name = "FailureFlood",
                                 .program = FixtureProgram,
                                 .args = {"floods::fails 40 times"},
                                 .env = {{"QORTEST_JOBS", "1"}, {"QORTEST_OUTPUT_LIMIT", "600"}},
                                 .outGolden = "workers.failure_flood.txt",
                                 .end = "exit status 1"}));
}

TEST(OutputLimit, TheJunitReportKeepsTheBound) {
  const std::string folder = scratchFolder();
  const ChildOutcome outcome =
      runWith(FixtureProgram, {{"QORTEST_ISOLATE", "1"}, {"QORTEST_JUNIT_XML", folder + "/r.xml"}},
              {"floods::floods and fails"});
  EXPECT_EQ(describeEnd(outcome.waitStatus), "exit status 1");
  // 20,000 lines of about 11 bytes, 200 kB: the report shows at most the default limit of
  // 65,536 bytes, each line indented by 4.
  EXPECT_LT(outcome.out.size(), 2 * 65536U);
  const std::string xml = readFile(folder + "/r.xml");
  EXPECT_LT(xml.size(), 2 * 65536U);
  EXPECT_NE(xml.find(" bytes of output left out ...]"), std::string::npos) << xml.substr(0, 2000);
  EXPECT_NE(xml.find("line 20000"), std::string::npos);
}

}  // namespace
}  // namespace qor::e2e
