// Verdicts at the level of the process, on the harness's process fixture: a check that fails
// after the run (in a static destructor, an exit handler, or on a thread the run left behind)
// fails the program, and the JUnit report records a failure outside any test whenever it comes;
// a check that fails in a process the test forked fails the test, with or without isolation; a
// test that closes every descriptor from 3 up keeps its verdict, isolated or not.
#include <gtest/gtest.h>

#include <string>

#include "golden.hpp"
#include "program_case.hpp"
#include "run_expectation.hpp"
#include "settings_run.hpp"

namespace qor::e2e {
namespace {

using qor::testing::describeEnd;

ProgramCase failingAfterRun(const char* name, const char* where) {
  return ProgramCase{.name = name,
                     .program = ProcessFixture,
                     .args = {"late::*"},
                     .env = {{"FIXTURE_FAIL_AFTER_RUN", where}},
                     .outGolden = "after_run.txt",
                     .errGolden = "after_run.stderr.txt",
                     .end = "exit status 1"};
}

class FailureAfterRun : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(FailureAfterRun, IsReportedAndFailsTheProgram) { EXPECT_TRUE(matchesGoldens(GetParam())); }

INSTANTIATE_TEST_SUITE_P(Fixture, FailureAfterRun,
                         ::testing::Values(failingAfterRun("StaticDestructor", "destructor"),
                                           failingAfterRun("ExitHandler", "atexit"),
                                           failingAfterRun("ThreadLeftBehind", "thread")),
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

// Isolated, what the test said goes through a descriptor it closed: the verdict stands all the
// same, and a failure that did not come through shows in the test's output.
class ClosedDescriptors : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ClosedDescriptors, KeepEachTestsVerdict) { EXPECT_TRUE(matchesGoldens(GetParam())); }

INSTANTIATE_TEST_SUITE_P(
    Fixture, ClosedDescriptors,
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
      "time=\"0.000000\">\n      <failure message=\"";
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
                                                       "lateAnswer == 42"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qor::e2e
