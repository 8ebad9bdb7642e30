// Verdicts at the level of the process, on the harness's process fixture: a check that fails
// after the run (in a static destructor, an exit handler, or on a thread the run left behind, in a
// worker too) fails the program, and the JUnit report records a failure outside any test whenever
// it comes;
// a check that fails in a process the test forked fails the test, with or without isolation; a
// test that closes every descriptor from 3 up keeps its verdict, isolated or not; a traceback in
// a program on qor::harness_main names the test and its file.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "build_paths.hpp"
#include "golden.hpp"
#include "program_case.hpp"
#include "run_expectation.hpp"
#include "settings_run.hpp"

namespace qor::e2e {
namespace {

using qor::testing::describeEnd;

ProgramCase failingAfterRun(const char* name, const char* where, Environment more = {}) {
  more.emplace_back("FIXTURE_FAIL_AFTER_RUN", where);
  return ProgramCase{.name = name,
                     .program = ProcessFixture,
                     .args = {"late::*"},
                     .env = std::move(more),
                     .outGolden = "after_run.txt",
                     .errGolden = "after_run.stderr.txt",
                     .end = "exit status 1"};
}

class FailureAfterRun : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(FailureAfterRun, IsReportedAndFailsTheProgram) { EXPECT_TRUE(matchesGoldens(GetParam())); }

INSTANTIATE_TEST_SUITE_P(Fixture, FailureAfterRun,
                         ::testing::Values(failingAfterRun("StaticDestructor", "destructor"),
                                           failingAfterRun("ExitHandler", "atexit"),
                                           failingAfterRun("ThreadLeftBehind", "thread"),
                                           // The thread is the worker's, which ends as a
                                           // program does.
                                           failingAfterRun("ThreadLeftBehindInAWorker", "thread",
                                                           {{"QORTEST_JOBS", "1"}})),
                         ProgramCaseName());

// In one process the last two tests run together: the first leaves a process behind, which
// fails once its test has ended, outside any test. Isolated, the second would find no process.
class ForkedProcess : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ForkedProcess, FailsTheTestThatForkedIt) { EXPECT_TRUE(matchesGoldens(GetParam())); }

INSTANTIATE_TEST_SUITE_P(Fixture, ForkedProcess,
                         ::testing::Values(ProgramCase{.name = "InOneProcess",
                                                       .program = ProcessFixture,
                                                       .args = {"forks::*"},
                                                       .outGolden = "forks.one_process.txt",
                                                       .errGolden = "forks.one_process.stderr.txt",
                                                       .end = "exit status 1"},
                                           ProgramCase{.name = "Isolated",
                                                       .program = ProcessFixture,
                                                       .args = {"forks::a *", "forks::after"},
                                                       .env = {{"QORTEST_ISOLATE", "1"}},
                                                       .outGolden = "forks.isolated.txt",
                                                       .end = "exit status 1"}),
                         ProgramCaseName());

// The process left behind fails once its test has ended: in a worker as in one process, outside
// any test, on standard error, and the run fails.
TEST(ForkedProcess, LeftBehindFailsTheRunFromAWorkerAsFromOneProcess) {
  const std::vector<std::string> tests = {
      "forks::leaves a process behind", "forks::lets the process left behind fail", "forks::after"};
  const qor::testing::ChildOutcome serial = runWith(ProcessFixture, {}, tests);
  EXPECT_EQ(describeEnd(serial.waitStatus), "exit status 1");
  EXPECT_NE(serial.err.find("Check failed: leftAnswer == 42\nleftAnswer was 41\n"),
            std::string::npos)
      << serial.err;
  const qor::testing::ChildOutcome worker = runWith(ProcessFixture, {{"QORTEST_JOBS", "1"}}, tests);
  EXPECT_EQ(worker.out, serial.out);
  EXPECT_EQ(worker.err, serial.err);
  EXPECT_EQ(describeEnd(worker.waitStatus), describeEnd(serial.waitStatus));
}

// A worker that dies with no test, as a thread its test left aborts while the worker ends: the
// run fails outside any test, with how the worker died and what it printed (in one process the
// program would die by SIGABRT).
TEST(FailureAfterRun, AWorkerThatDiesOutsideAnyTestFailsTheRun) {
  const qor::testing::ChildOutcome outcome =
      runWith(ProcessFixture, {{"FIXTURE_FAIL_AFTER_RUN", "thread abort"}, {"QORTEST_JOBS", "1"}},
              {"late::*"});
  EXPECT_EQ(describeEnd(outcome.waitStatus), "exit status 1");
  EXPECT_EQ(outcome.out, "\n[Suite] late\n  [OK] passes\n");
  EXPECT_EQ(outcome.err,
            "a worker died outside any test: killed by SIGABRT\nNo stack traceback available\n"
            "SIGABRT: Abnormal termination.\n");
}

// Isolated, what the test said goes through a descriptor it closed: the verdict stands all the
// same, and a failure that did not come through shows in the test's output.
class ClosedDescriptors : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ClosedDescriptors, KeepEachTestsVerdict) { EXPECT_TRUE(matchesGoldens(GetParam())); }

INSTANTIATE_TEST_SUITE_P(Fixture, ClosedDescriptors,
                         ::testing::Values(ProgramCase{.name = "InOneProcess",
                                                       .program = ProcessFixture,
                                                       .args = {"descriptors::*"},
                                                       .outGolden = "descriptors.one_process.txt",
                                                       .end = "exit status 1"},
                                           ProgramCase{.name = "Isolated",
                                                       .program = ProcessFixture,
                                                       .args = {"descriptors::*"},
                                                       .env = {{"QORTEST_ISOLATE", "1"}},
                                                       .outGolden = "descriptors.isolated.txt",
                                                       .end = "exit status 1"}),
                         ProgramCaseName());

// Each test's entry of a JUnit report, its time left out, and the element it holds.
std::string junitEntries(const std::string& xml) {
  std::string entries;
  std::size_t at = 0;
  for (std::size_t end = xml.find('\n'); end != std::string::npos;
       at = end + 1, end = xml.find('\n', at)) {
    const std::string line = xml.substr(at, end - at);
    if (line.find("<testcase") != std::string::npos) {
      entries += line.substr(0, line.find(" time=")) + "\n";
    } else if (line.find("<skipped") != std::string::npos) {
      entries += line + "\n";
    }
  }
  return entries;
}

// The checks and the skip's reason of a test reach the report from its own process whatever the
// test did to the harness's descriptors, and the checks of a process it forked count for it.
TEST(ProcessVerdict, ChecksAndSkipReasonsReachTheReportFromEveryProcess) {
  const std::vector<std::pair<std::string, Environment>> modes = {
      {"one process", {}},
      {"workers", {{"QORTEST_JOBS", "2"}}},
      {"isolated", {{"QORTEST_ISOLATE", "1"}}}};
  for (const auto& [mode, settings] : modes) {
    SCOPED_TRACE(mode);
    const std::string folder = scratchFolder(currentTestName() + "." + mode);
    Environment env = settings;
    env.emplace_back("QORTEST_JUNIT_XML", folder + "/r.xml");
    env.emplace_back("QORTEST_SUMMARY", "checks");
    const qor::testing::ChildOutcome outcome = runWith(ProcessFixture, env, {"counts::*"});
    EXPECT_EQ(describeEnd(outcome.waitStatus), "exit status 0");
    EXPECT_EQ(outcome.out,
              "\n[Suite] counts\n  [SKIPPED] closes every descriptor, then skips\n"
              "  [OK] checks in a forked process\n1 passed, 0 failed, 1 skipped, 9 checks\n");
    // The forked test's 4: its own check, the check on its wait for the fork, the fork's two.
    EXPECT_EQ(junitEntries(readFile(folder + "/r.xml")),
              "    <testcase name=\"closes every descriptor, then skips\" classname=\"counts\" "
              "assertions=\"5\"\n"
              "      <skipped message=\"no rig\"/>\n"
              "    <testcase name=\"checks in a forked process\" classname=\"counts\" "
              "assertions=\"4\"\n");
  }
}

// "<path>(<number of the first line of path that holds text>)".
std::string placeOf(const std::string& path, const std::string& text) {
  std::ifstream source(path);
  int number = 0;
  for (std::string line; std::getline(source, line);) {
    ++number;
    if (line.find(text) != std::string::npos) {
      return path + "(" + std::to_string(number) + ")";
    }
  }
  return path + "(not found: " + text + ")";
}

struct TracebackCase {
  const char* name;
  const char* program;
  const char* programName;
  std::string filter;
  Environment env;
  std::string testFrame;  // the test frame's line of the traceback
};

void PrintTo(const TracebackCase& c, std::ostream* os) { *os << c.name; }

class TestFrame : public ::testing::TestWithParam<TracebackCase> {};

// The module frame stands at its own pending call, and the test's frame follows it with the
// test's file (the goldens leave qor's own line numbers open).
TEST_P(TestFrame, TracebacksNameTheTestBelowTheModuleFrame) {
  const TracebackCase& c = GetParam();
  const qor::testing::ChildOutcome outcome = runWith(c.program, c.env, {c.filter});
  const std::string moduleFrame =
      placeOf(std::string(SourceDir) + "/src/qor/harness/main.cpp", "runAllSuites(") + " " +
      c.programName + "\n";
  EXPECT_EQ(outcome.err.rfind("Traceback (most recent call last)\n" + moduleFrame + c.testFrame, 0),
            0U)
      << outcome.err;
}

const std::string ProcessFixtureSource =
    std::string(SourceDir) + "/tests/e2e/fixture/process_fixture.cpp";
const std::string HarnessFixtureSource =
    std::string(SourceDir) + "/tests/e2e/fixture/fixture_program.cpp";

INSTANTIATE_TEST_SUITE_P(
    Fixture, TestFrame,
    ::testing::Values(TracebackCase{"Crash",
                                    FixtureProgram,
                                    "harness_fixture_program",
                                    "crashes::segfault",
                                    {},
                                    placeOf(HarnessFixtureSource,
                                            "QOR_TEST(crashes, \"segfault\")") +
                                        " crashes::segfault\n"},
                      TracebackCase{"Timeout",
                                    ProcessFixture,
                                    "harness_process_fixture",
                                    "signals::ignores the limit's signal",
                                    {{"QORTEST_TIMEOUT", "0.25"}},
                                    placeOf(ProcessFixtureSource, "QOR_AT(waitForever());") +
                                        " signals::ignores the limit's signal\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct OutsideCase {
  const char* name;
  const char* program;
  const char* filter;
  Environment env;
  const char* check;  // the failed check's text
};

void PrintTo(const OutsideCase& c, std::ostream* os) { *os << c.name; }

class JunitOutsideTests : public ::testing::TestWithParam<OutsideCase> {};

// Before the run (the report is written with the failure) and after it (written again).
TEST_P(JunitOutsideTests, RecordsTheFailureAsACaseOfItsOwn) {
  const OutsideCase& c = GetParam();
  const std::string report = scratchFolder(std::string("JunitOutsideTests") + c.name) + "/r.xml";
  Environment env = c.env;
  env.emplace_back("QORTEST_JUNIT_XML", report);
  const qor::testing::ChildOutcome outcome = runWith(c.program, env, {c.filter});
  EXPECT_EQ(describeEnd(outcome.waitStatus), "exit status 1");
  const std::string xml = readFile(report);
  EXPECT_NE(xml.find("<testsuites tests=\"2\" failures=\"1\" errors=\"0\" skipped=\"0\""),
            std::string::npos)
      << xml;
  const std::string outside =
      "  <testsuite name=\"(outside any test)\" tests=\"1\" failures=\"1\" errors=\"0\" "
      "skipped=\"0\"";
  EXPECT_NE(xml.find(outside), std::string::npos) << xml;
  const std::string testCase =
      "    <testcase name=\"(outside any test)\" classname=\"(outside any test)\" "
      "assertions=\"0\" time=\"0.000000\">\n      <failure message=\"";
  const std::size_t at = xml.find(testCase);
  ASSERT_NE(at, std::string::npos) << xml;
  const std::string message = std::string("Check failed: ") + c.check + "\">";
  EXPECT_NE(xml.find(message, at), std::string::npos) << xml;
}

INSTANTIATE_TEST_SUITE_P(Fixture, JunitOutsideTests,
                         ::testing::Values(OutsideCase{"AtStart",
                                                       FixtureProgram,
                                                       "basic::passes",
                                                       {{"FIXTURE_FAIL_AT_START", "1"}},
                                                       "answer == 42"},
                                           OutsideCase{"AfterRun",
                                                       ProcessFixture,
                                                       "late::passes",
                                                       {{"FIXTURE_FAIL_AFTER_RUN", "destructor"}},
                                                       "lateAnswer == 42"},
                                           OutsideCase{"AfterRunInAWorker",
                                                       ProcessFixture,
                                                       "late::passes",
                                                       {{"FIXTURE_FAIL_AFTER_RUN", "thread"},
                                                        {"QORTEST_JOBS", "1"}},
                                                       "lateAnswer == 42"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qor::e2e
