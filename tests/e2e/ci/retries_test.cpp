// QORTEST_RETRIES and the failed tests' file on a whole program: a failed test runs again, one
// that then passes is FLAKY, and the report, the status and the order of the report are the same
// in one process, in workers and in a fresh process per test; each program keeps its own list of
// failed tests, which the next run takes alone or first, and which a listing, a refused run and
// the tests' processes never write.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "settings_run.hpp"

namespace qor::e2e {
namespace {
// Apart from the other files of the folder, which share one unity build.
namespace retries {

using qor::testing::ChildOutcome;
using qor::testing::describeEnd;

constexpr const char* RetryFixture = QOR_E2E_PROGRAM_RETRY_FIXTURE;
constexpr const char* RetryFixtureTwin = QOR_E2E_PROGRAM_RETRY_FIXTURE_TWIN;
constexpr const char* RetrySource = QOR_E2E_RETRY_FIXTURE_SOURCE;

// "<source>(<line>, <column>): Check failed: <expression>" for the check written as `check` in
// the fixture's source, its column that of `op`: found in the source, not pinned here.
std::string checkLine(const std::string& check, const std::string& op) {
  std::ifstream source(RetrySource);
  int number = 0;
  for (std::string line; std::getline(source, line);) {
    ++number;
    const std::size_t at = line.find(check);
    if (at != std::string::npos) {
      const std::size_t open = check.find('(');
      const std::string expression = check.substr(open + 1, check.size() - open - 2);
      const std::size_t column = at + open + 1 + expression.find(op);
      return std::string(RetrySource) + "(" + std::to_string(number) + ", " +
             std::to_string(column) + "): Check failed: " + expression;
    }
  }
  return "(not in the fixture: " + check + ")";
}

std::string failsOnce() { return "    " + checkLine("QOR_CHK(attempt > 1)", ">") + "\n"; }
std::string failsAlways() {
  return "    " + checkLine("QOR_CHK(sum == 3)", "==") + "\n    sum was 2\n";
}
std::string secondFails() {
  return "    " + checkLine("QOR_CHK(2 + 2 == 5)", "==") + "\n    2 + 2 was 4\n";
}
std::string attemptLine(int attempt) {
  return "    attempt " + std::to_string(attempt) + " failed; the test runs again\n";
}

// The whole report of the fixture with two retries.
std::string retriedReport() {
  return "\n[Suite] first\n  [OK] passes\n" + failsOnce() + "    attempt was 1\n" + attemptLine(1) +
         "  [FLAKY] fails once\n" + failsAlways() + attemptLine(1) + failsAlways() +
         attemptLine(2) + failsAlways() + "  [FAILED] fails always\n" +
         "\n[Suite] second\n  [OK] passes\n" + secondFails() + attemptLine(1) + secondFails() +
         attemptLine(2) + secondFails() + "  [FAILED] fails\n";
}

Environment with(Environment env, const Environment& more) {
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

struct ModeCase {
  const char* name;
  Environment env;
};
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class Retries : public ::testing::TestWithParam<ModeCase> {};

// Each attempt's failures, a line between attempts, FLAKY for the test that passed on its
// second attempt; the run fails for the tests that failed every attempt, and only for them.
TEST_P(Retries, ReportEveryAttemptAlikeInEveryMode) {
  const std::string counts = scratchFolder();
  const ChildOutcome outcome =
      runWith(RetryFixture,
              with(GetParam().env, {{"QORTEST_RETRIES", "2"}, {"RETRY_FIXTURE_DIR", counts}}));
  EXPECT_EQ(outcome.out, retriedReport());
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(describeEnd(outcome.waitStatus), "exit status 1");
  // The flaky test ran twice, in whatever process.
  EXPECT_EQ(readFile(counts + "/fails-once"), "xx");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Retries,
    ::testing::Values(ModeCase{"Serial", {}}, ModeCase{"Workers", {{"QORTEST_JOBS", "2"}}},
                      ModeCase{"Isolated", {{"QORTEST_ISOLATE", "1"}}},
                      ModeCase{"IsolatedWorkers",
                               {{"QORTEST_ISOLATE", "1"}, {"QORTEST_JOBS", "3"}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FlakyCase {
  const char* name;
  Environment env;
  std::string out;
  const char* end;
};
void PrintTo(const FlakyCase& c, std::ostream* os) { *os << c.name; }

class FlakyTest : public ::testing::TestWithParam<FlakyCase> {};

// A flaky test passes the run unless QORTEST_FLAKY_FAILS says otherwise; its status line shows
// under PRINT_FAILURES too, and in magenta; without retries it is a plain failure.
TEST_P(FlakyTest, EndsTheRunAsTheSettingsSay) {
  const FlakyCase& c = GetParam();
  const ChildOutcome outcome = runWith(
      RetryFixture, with(c.env, {{"RETRY_FIXTURE_DIR", scratchFolder()}}), {"first::fails once"});
  EXPECT_EQ(outcome.out, c.out);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(describeEnd(outcome.waitStatus), c.end);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, FlakyTest,
    ::testing::Values(FlakyCase{"Passes",
                                {{"QORTEST_RETRIES", "1"}},
                                "\n[Suite] first\n" + failsOnce() + "    attempt was 1\n" +
                                    attemptLine(1) + "  [FLAKY] fails once\n",
                                "exit status 0"},
                      FlakyCase{"FailsWhenAsked",
                                {{"QORTEST_RETRIES", "1"}, {"QORTEST_FLAKY_FAILS", ""}},
                                "\n[Suite] first\n" + failsOnce() + "    attempt was 1\n" +
                                    attemptLine(1) + "  [FLAKY] fails once\n",
                                "exit status 1"},
                      FlakyCase{
                          "ShownAmongFailures",
                          {{"QORTEST_RETRIES", "1"}, {"QORTEST_OUTPUT_LVL", "PRINT_FAILURES"}},
                          "\n[Suite] first\n" + failsOnce() + "    attempt was 1\n" +
                              attemptLine(1) + "  [FLAKY] fails once\n",
                          "exit status 0"},
                      FlakyCase{"Coloured",
                                {{"QORTEST_RETRIES", "1"}, {"QORTEST_COLOR", "always"}},
                                "\x1b[1m\x1b[34m\n[Suite] \x1b[0mfirst\x1b[0m\n" + failsOnce() +
                                    "    attempt was 1\n" + attemptLine(1) +
                                    "\x1b[1m\x1b[35m  [FLAKY] \x1b[0mfails once\x1b[0m\n",
                                "exit status 0"},
                      FlakyCase{"WithoutRetries",
                                {},
                                "\n[Suite] first\n" + failsOnce() + "    attempt was 1\n" +
                                    "  [FAILED] fails once\n",
                                "exit status 1"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The failed tests' file

// The one file of the program in the cache folder, or "" when there is none.
std::string failedTestsFile(const std::string& cache) {
  if (!pathExists(cache)) {
    return "";
  }
  const std::vector<std::string> entries = folderEntries(cache);
  return entries.size() == 1 ? cache + "/" + entries.front() : "";
}

// The suites and status lines of a report, in order.
std::vector<std::string> statusLines(const std::string& report) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < report.size()) {
    const std::size_t end = report.find('\n', at);
    const std::string line = report.substr(at, end - at);
    if (line.rfind("[Suite]", 0) == 0 || line.rfind("  [", 0) == 0) {
      lines.push_back(line);
    }
    at = end == std::string::npos ? report.size() : end + 1;
  }
  return lines;
}

TEST(FailedTests, TheNextRunTakesThemAloneOrFirst) {
  const std::string cache = scratchFolder() + "/cache";
  const Environment env = {{"QORTEST_CACHE_DIR", cache}};
  EXPECT_EQ(describeEnd(runWith(RetryFixture, env).waitStatus), "exit status 1");
  const std::string file = failedTestsFile(cache);
  ASSERT_NE(file, "") << "no file in " << cache;
  EXPECT_EQ(file.substr(cache.size() + 1, std::string("harness_retry_fixture-").size()),
            "harness_retry_fixture-");
  EXPECT_EQ(readFile(file), "first::fails%20always\nsecond::fails\n");

  const ChildOutcome last = runWith(RetryFixture, with(env, {{"QORTEST_LAST_FAILED", "1"}}));
  EXPECT_EQ(statusLines(last.out),
            (std::vector<std::string>{"[Suite] first", "  [FAILED] fails always", "[Suite] second",
                                      "  [FAILED] fails"}));
  EXPECT_EQ(last.err, "");
  EXPECT_EQ(describeEnd(last.waitStatus), "exit status 1");

  const ChildOutcome first = runWith(RetryFixture, with(env, {{"QORTEST_FAILED_FIRST", "1"}}));
  EXPECT_EQ(statusLines(first.out),
            (std::vector<std::string>{"[Suite] first", "  [FAILED] fails always", "[Suite] second",
                                      "  [FAILED] fails", "[Suite] first", "  [OK] passes",
                                      "  [OK] fails once", "[Suite] second", "  [OK] passes"}));
  EXPECT_EQ(readFile(file), "first::fails%20always\nsecond::fails\n");
}

// A run keeps what it did not run: a failed test stays listed until it runs and passes.
TEST(FailedTests, ARunReplacesOnlyWhatItRan) {
  const std::string cache = scratchFolder() + "/cache";
  const Environment env = {{"QORTEST_CACHE_DIR", cache}};
  runWith(RetryFixture, env);
  const std::string file = failedTestsFile(cache);
  ASSERT_NE(file, "");
  // The passing test of the second suite ran; its failed test did not.
  runWith(RetryFixture, env, {"first::*", "second::passes"});
  EXPECT_EQ(readFile(file), "second::fails\nfirst::fails%20always\n");
  // A test that passes now leaves the list.
  runWith(RetryFixture, env, {"second::*"});
  EXPECT_EQ(readFile(file), "first::fails%20always\nsecond::fails\n");
}

// Two programs with one cache folder keep two lists.
TEST(FailedTests, EachProgramKeepsItsOwnList) {
  const std::string cache = scratchFolder() + "/cache";
  const Environment env = {{"QORTEST_CACHE_DIR", cache}};
  runWith(RetryFixture, env, {"first::*"});
  runWith(RetryFixtureTwin, env, {"second::*"});
  const std::vector<std::string> entries = folderEntries(cache);
  ASSERT_EQ(entries.size(), 2U);
  const bool twinFirst = entries[0].rfind("harness_retry_fixture_twin-", 0) == 0;
  EXPECT_EQ(readFile(cache + "/" + entries[twinFirst ? 1 : 0]), "first::fails%20always\n");
  EXPECT_EQ(readFile(cache + "/" + entries[twinFirst ? 0 : 1]), "second::fails\n");
  const ChildOutcome twin = runWith(RetryFixtureTwin, with(env, {{"QORTEST_LAST_FAILED", "1"}}));
  EXPECT_EQ(statusLines(twin.out),
            (std::vector<std::string>{"[Suite] second", "  [FAILED] fails"}));
}

// A selector of a test that is gone is dropped without a word, from the run and from the file;
// with none left, every selected test runs, and stderr says so.
TEST(FailedTests, GoneTestsAreDroppedAndNoneMeansAll) {
  const std::string cache = scratchFolder() + "/cache";
  const Environment env = {{"QORTEST_CACHE_DIR", cache}};
  runWith(RetryFixture, env, {"first::passes"});
  const std::string file = failedTestsFile(cache);
  ASSERT_NE(file, "");
  EXPECT_EQ(readFile(file), "");
  std::ofstream(file) << "first::renamed\nsecond::fails\n";
  const ChildOutcome last = runWith(RetryFixture, with(env, {{"QORTEST_LAST_FAILED", "1"}}));
  EXPECT_EQ(statusLines(last.out),
            (std::vector<std::string>{"[Suite] second", "  [FAILED] fails"}));
  EXPECT_EQ(last.err, "");
  EXPECT_EQ(readFile(file), "second::fails\n");

  std::ofstream(file) << "first::renamed\n";
  const ChildOutcome all =
      runWith(RetryFixture, with(env, {{"QORTEST_LAST_FAILED", "1"}}), {"second::passes"});
  EXPECT_EQ(all.out, "\n[Suite] second\n  [OK] passes\n");
  EXPECT_EQ(all.err, "no failed tests recorded: every selected test runs\n");
  EXPECT_EQ(describeEnd(all.waitStatus), "exit status 0");
}

// A listing, a refused run and a run in the tests' processes: only the parent of a run writes.
TEST(FailedTests, WrittenOnlyByARunsParent) {
  const std::string cache = scratchFolder() + "/cache";
  const Environment env = {{"QORTEST_CACHE_DIR", cache}};
  runWith(RetryFixture, with(env, {{"QORTEST_LIST", "1"}}));
  EXPECT_FALSE(pathExists(cache));
  const ChildOutcome refused = runWith(RetryFixture, with(env, {{"QORTEST_LAST_FAILED", "2"}}));
  EXPECT_EQ(refused.err, "Error: QORTEST_LAST_FAILED=\"2\" must be 0 or 1\n");
  EXPECT_EQ(describeEnd(refused.waitStatus), "exit status 1");
  EXPECT_FALSE(pathExists(cache));
  for (const char* jobs : {"1", "3"}) {
    runWith(RetryFixture,
            with(env, {{"QORTEST_JOBS", jobs}, {"QORTEST_ISOLATE", jobs[0] == '1' ? "0" : "1"}}));
    EXPECT_EQ(folderEntries(cache).size(), 1U) << jobs;
    EXPECT_EQ(readFile(failedTestsFile(cache)), "first::fails%20always\nsecond::fails\n") << jobs;
  }
}

}  // namespace retries
}  // namespace
}  // namespace qor::e2e
