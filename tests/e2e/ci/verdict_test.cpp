// Verdicts that never lie, on the harness's own fixture program: failures on other threads fail
// their test, a failure outside any test fails the run, a test no runner could select stops the
// program at start, a test that ends the process with exit or quick_exit is named and fails it, a
// crash never leaves a JUnit report that claims success, and the JUnit report goes where it is
// told and only there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "settings_run.hpp"

namespace qor::e2e {
namespace {

using qor::testing::describeEnd;
using qor::testing::StdoutKind;

// Runs the fixture program with chosen tests and settings, and checks how it ended, what it
// printed and which files it left. Expected source positions are computed by searching the
// fixture's source text, so that file must be readable when the tests run and match the program
// that was built from it. Two tables drive the parameterized cases: one for verdicts and their
// messages, one for runs cut short with a JUnit report pending. The plain tests after them cover
// where the report goes and how an aborted run ends.
constexpr const char* FixtureSource = QOR_E2E_FIXTURE_SOURCE;

// The number of the first line of the fixture's source that holds `text`, or 0.
int fixtureLineOf(const std::string& text) {
  // A source that cannot be opened yields no lines and so gives 0, which no real line has because
  // counting starts at 1.
  std::ifstream source(FixtureSource);
  int number = 0;
  for (std::string line; std::getline(source, line);) {
    ++number;
    // The first match wins, so the text must not occur earlier in the source, not even in a
    // comment.
    if (line.find(text) != std::string::npos) {
      return number;
    }
  }
  return 0;
}

// "<fixture>(<line>" and the rest of a position, for the line that holds `text`.
std::string fixturePosition(const std::string& text) {
  return std::string(FixtureSource) + "(" + std::to_string(fixtureLineOf(text));
}

// "<fixture>(<line>, <column>): Check failed: <expression>" for the check written as `check` in
// the fixture's source, its column that of `op` within it: found in the source, not pinned here.
std::string fixtureCheckLine(const std::string& check, const std::string& op) {
  std::ifstream source(FixtureSource);
  for (std::string line; std::getline(source, line);) {
    const std::size_t at = line.find(check);
    if (at != std::string::npos) {
      const std::size_t open = check.find('(');
      // The last character is dropped as the closing parenthesis, so the check must be passed
      // whole and without a semicolon. For "QOR_CHK(seen == 2)", open is 7 and the size 18, so 9
      // characters from 8 on give "seen == 2".
      const std::string expression = check.substr(open + 1, check.size() - open - 2);
      // Adds up the offsets of the check, of its expression and of the operator. With the check at
      // offset 4 of its line, "==" in "seen == 2" gives 4 + 7 + 1 + 5 = 17. The operator must
      // occur in the expression, and its first occurrence counts.
      const std::size_t column = at + open + 1 + expression.find(op);
      return fixturePosition(check) + ", " + std::to_string(column) +
             "): Check failed: " + expression;
    }
  }
  // No report holds this text, so a case whose check was changed in the fixture fails and its
  // message names the check that was not found.
  return "(not in the fixture: " + check + ")";
}

// One run of the fixture and what it must show. The end is worded as describeEnd words it, and err
// is the whole of standard error, so an empty err demands silence. Empty reportLines leave the
// report unchecked.
struct VerdictCase {
  const char* name;
  std::vector<std::string> filters;
  Environment env;
  const char* end;
  std::string err;
  std::vector<std::string> reportLines;  // lines the report must hold
};

// GoogleTest finds this overload by argument lookup and prints the case's name instead of the
// struct's bytes.
void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.name; }

class Verdict : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(Verdict, StatusAndStandardErrorSayWhatHappened) {
  const VerdictCase& c = GetParam();
  const qor::testing::ChildOutcome outcome = runWith(FixtureProgram, c.env, c.filters);
  EXPECT_EQ(describeEnd(outcome.waitStatus), c.end);
  EXPECT_EQ(outcome.err, c.err);
  for (const std::string& line : c.reportLines) {
    // The added line break makes the text reach the end of its line; its start is not tied to the
    // start of a line.
    EXPECT_NE(outcome.out.find(line + "\n"), std::string::npos) << line << "\n" << outcome.out;
  }
}

// A check that fails inside a test is expected in the report, indented by four spaces; one that
// fails outside any test goes to standard error without indent, and the run exits with 1 although
// its test passes. The bad names are refused even though the filter selects only a good test. A
// test that calls exit(0) must give 1, or the run would look like a success. The last argument
// builds the test names, so every case name must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Fixture, Verdict,
    ::testing::Values(VerdictCase{"CheckFailsOnAWorker",
                                  {"threads::a check fails on a worker"},
                                  {},
                                  "exit status 1",
                                  "",
                                  {"    " + fixtureCheckLine("QOR_CHK(seen == 2)", "=="),
                                   "    seen was 1", "  [FAILED] a check fails on a worker"}},
                      VerdictCase{"RequireFailsOnAWorkerWithoutEndingTheProcess",
                                  {"threads::a require fails on a worker"},
                                  {},
                                  "exit status 1",
                                  "",
                                  {"    " + fixtureCheckLine("QOR_REQUIRE(seen == 2)", "=="),
                                   "  [FAILED] a require fails on a worker"}},
                      VerdictCase{"ChecksOnManyThreadsPass",
                                  {"threads::workers pass"},
                                  {},
                                  "exit status 0",
                                  "",
                                  {"  [OK] workers pass"}},
                      VerdictCase{
                          "CheckFailsOutsideAnyTest",
                          {"basic::passes"},
                          {{"FIXTURE_FAIL_AT_START", "1"}},
                          "exit status 1",
                          fixtureCheckLine("QOR_CHK(answer == 42)", "==") + "\nanswer was 41\n",
                          {"  [OK] passes"}},
                      VerdictCase{"EmptyTestNameRefusedAtStart",
                                  {"basic::passes"},
                                  {{"FIXTURE_BAD_NAME", "empty"}},
                                  "exit status 1",
                                  "Error: " + fixturePosition("TestCase unnamed(") +
                                      "): a test of suite \"bad names\" has an empty name\n",
                                  {}},
                      VerdictCase{"TestNameWithALineBreakRefusedAtStart",
                                  {"basic::passes"},
                                  {{"FIXTURE_BAD_NAME", "newline"}},
                                  "exit status 1",
                                  "Error: " + fixturePosition("TestCase twoLines(") +
                                      "): the test name \"two\\nlines\" holds a line break\n",
                                  {}},
                      VerdictCase{"TwoTestsOfOneNameRefusedAtStart",
                                  {"basic::passes"},
                                  {{"FIXTURE_BAD_NAME", "twice"}},
                                  "exit status 1",
                                  "Error: " + fixturePosition("TestCase second(") +
                                      "): suite \"bad names\" already has a test named "
                                      "\"twin\" at " +
                                      fixturePosition("TestCase first(") + ")\n",
                                  {}},
                      VerdictCase{"ExitZeroInATest",
                                  {"exits::exit 0", "exits::after"},
                                  {},
                                  "exit status 1",
                                  "Error: the test \"exits::exit 0\" called exit(0)\n",
                                  {"[Suite] exits"}},
                      VerdictCase{"ExitThreeInATest",
                                  {"exits::exit 3"},
                                  {},
                                  "exit status 1",
                                  "Error: the test \"exits::exit 3\" called exit(3)\n",
                                  {}},
                      VerdictCase{"QuickExitInATest",
                                  {"exits::quick_exit"},
                                  {},
                                  "exit status 1",
                                  "Error: the test \"exits::quick_exit\" called quick_exit(0)\n",
                                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain test of suite "Verdict"; the table's cases run as "Fixture/Verdict", so the two kinds do
// not mix fixture classes in one suite.
TEST(Verdict, FailuresOfManyThreadsReachTheReportWhole) {
  const qor::testing::ChildOutcome outcome =
      runWith(FixtureProgram, {}, {"threads::many workers fail at once"});
  EXPECT_EQ(describeEnd(outcome.waitStatus), "exit status 1");
  // 8 workers, 25 failures each: every check line followed at once by its operand line.
  const std::string checkLine = fixtureCheckLine("QOR_CHK(worker + round < 0)", "<");
  std::istringstream lines(outcome.out);
  int failures = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line == "    " + checkLine) {
      std::string operand;
      // Reads the very next line within the same loop, so a line from another worker between a
      // check and its operand fails the comparison below.
      std::getline(lines, operand);
      // A search backwards from position 0 can match only at the start, so this tests for a
      // prefix.
      EXPECT_EQ(operand.rfind("    worker + round was ", 0), 0U) << operand;
      ++failures;
    }
  }
  // 8 times 25. A lost failure lowers the count, and so does a torn check line, since it no longer
  // equals the expected one.
  EXPECT_EQ(failures, 200);
}

// The JUnit report of a run that did not end normally.
struct UnfinishedCase {
  // Names the case and also its scratch folder, so it must be unique and fit for a file name.
  const char* name;
  std::string filter;
  const char* end;
  bool interruptWhenReady = false;  // Ctrl-C once the test says it waits
};

void PrintTo(const UnfinishedCase& c, std::ostream* os) { *os << c.name; }

class UnfinishedRun : public ::testing::TestWithParam<UnfinishedCase> {};

TEST_P(UnfinishedRun, LeavesAReportThatClaimsNoSuccess) {
  const UnfinishedCase& c = GetParam();
  // Each case gets its own folder, such as UnfinishedSegfault, so cases that run side by side do
  // not remove each other's files.
  const std::string folder = scratchFolder(std::string("Unfinished") + c.name);
  const std::string report = folder + "/report.xml";
  const std::string premature = folder + "/premature";
  // Calls runChild directly because runWith has no way to ask for an interrupt.
  const qor::testing::ChildOutcome outcome = qor::testing::runChild(
      {.program = FixtureProgram,
       .args = {"basic::passes", c.filter},
       .env = {{"QORTEST_JUNIT_XML", report}, {"TEST_PREMATURE_EXIT_FILE", premature}},
       .interruptWhenReady = c.interruptWhenReady});
  EXPECT_EQ(describeEnd(outcome.waitStatus), c.end);
  const std::string xml = readFile(report);
  // Both tests count as errors, even basic::passes, which does not crash: a report of an
  // unfinished run vouches for none of its tests.
  EXPECT_NE(xml.find("<testsuites tests=\"2\" failures=\"0\" errors=\"2\""), std::string::npos)
      << xml;
  EXPECT_NE(xml.find("message=\"the run ended before this test finished\""), std::string::npos);
  // The marker must remain whatever the exit status; in the UncatchableExit case the status is 0
  // and the marker still tells a runner that the run was cut short.
  EXPECT_TRUE(pathExists(premature));
  // The report is in place whole: no temporary file beside it.
  EXPECT_EQ(folderEntries(folder), (std::vector<std::string>{"premature", "report.xml"}));
}

// The two exits differ: exit(0) is turned into status 1, while _exit runs no exit handlers and its
// 0 stands. In that case the report must already be on disk when the test makes the call.
INSTANTIATE_TEST_SUITE_P(
    Fixture, UnfinishedRun,
    ::testing::Values(UnfinishedCase{"Segfault", "crashes::segfault", "killed by SIGSEGV"},
                      UnfinishedCase{"Abort", "crashes::abort", "killed by SIGABRT"},
                      UnfinishedCase{"Exit", "exits::exit 0", "exit status 1"},
                      UnfinishedCase{"UncatchableExit", "exits::_exit", "exit status 0"},
                      UnfinishedCase{"Interrupted", "hangs::tells it waits", "killed by SIGINT",
                                     /*interruptWhenReady=*/true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JunitReport, RecordsAFailureOnAWorker) {
  const std::string folder = scratchFolder();
  runWith(FixtureProgram, {{"QORTEST_JUNIT_XML", folder + "/report.xml"}},
          {"threads::a check fails on a worker", "basic::passes"});
  const std::string xml = readFile(folder + "/report.xml");
  // The failed check counts as a failure and not as an error, the count that unfinished tests go
  // into.
  EXPECT_NE(xml.find("<testsuites tests=\"2\" failures=\"1\" errors=\"0\""), std::string::npos)
      << xml;
}

// Where the report goes: a path of each kind, and what the run says of it.
std::string junitError(const std::string& path, const std::string& reason) {
  // The whole of standard error for a report that cannot be written; the reason is either a system
  // error text or the program's own words.
  return "Error: cannot write the JUnit XML report \"" + path + "\": " + reason + "\n";
}

bool isCharacterDevice(const char* path) {
  struct stat status {};
  // lstat does not follow links, so a symlink put in the device's place would not pass. The mode
  // is read only after the call has filled it in.
  return ::lstat(path, &status) == 0 && S_ISCHR(status.st_mode);
}

TEST(JunitReport, GoesToDevicesWithoutReplacingThem) {
  const qor::testing::ChildOutcome toNull =
      runWith(FixtureProgram, {{"QORTEST_JUNIT_XML", "/dev/null"}}, {"basic::passes"});
  EXPECT_EQ(describeEnd(toNull.waitStatus), "exit status 0");
  EXPECT_EQ(toNull.err, "");
  // With rights to write in /dev, moving a finished file over the path would leave a plain file
  // here instead of the device.
  EXPECT_TRUE(isCharacterDevice("/dev/null"));

  // Five runs, one line: a write that fails is reported once.
  const qor::testing::ChildOutcome toFull =
      runWith(FixtureProgram, {{"QORTEST_JUNIT_XML", "/dev/full"}, {"QORTEST_REPEAT", "5"}},
              {"basic::passes"});
  EXPECT_EQ(describeEnd(toFull.waitStatus), "exit status 1");
  // /dev/full can be opened, but writes to it fail with ENOSPC. The comparison is exact, so a
  // second copy of the line would fail it.
  EXPECT_EQ(toFull.err, junitError("/dev/full", std::strerror(ENOSPC)));
  EXPECT_TRUE(isCharacterDevice("/dev/full"));
}

TEST(JunitReport, FollowsASymlinkToItsTarget) {
  const std::string folder = scratchFolder();
  // The relative target is resolved from the link's own folder and does not exist yet, so the run
  // has to create it through a dangling link. Without the link the later checks would mean
  // nothing, hence ASSERT.
  ASSERT_EQ(::symlink("target.xml", (folder + "/link.xml").c_str()), 0);
  const qor::testing::ChildOutcome outcome =
      runWith(FixtureProgram, {{"QORTEST_JUNIT_XML", folder + "/link.xml"}}, {"basic::passes"});
  EXPECT_EQ(describeEnd(outcome.waitStatus), "exit status 0");
  struct stat status {};
  ASSERT_EQ(::lstat((folder + "/link.xml").c_str(), &status), 0);
  // The link must still be a link; a report moved over the link's own path would have replaced it
  // with a plain file.
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_NE(readFile(folder + "/target.xml").find("<testsuites tests=\"1\""), std::string::npos);
  EXPECT_EQ(folderEntries(folder), (std::vector<std::string>{"link.xml", "target.xml"}));
}

TEST(JunitReport, RefusesADirectoryOnce) {
  const std::string folder = scratchFolder();
  const qor::testing::ChildOutcome outcome = runWith(
      FixtureProgram, {{"QORTEST_JUNIT_XML", folder}, {"QORTEST_REPEAT", "3"}}, {"basic::passes"});
  EXPECT_EQ(describeEnd(outcome.waitStatus), "exit status 1");
  // Three repetitions, yet one line: the comparison covers the whole of standard error.
  EXPECT_EQ(outcome.err, junitError(folder, "is a directory"));
  EXPECT_EQ(folderEntries(folder), std::vector<std::string>{});
}

TEST(JunitReport, TakesTheLongestNameAFolderAllows) {
  const std::string folder = scratchFolder();
  // 251 letters and ".xml" fill the 255 bytes that common Linux file systems allow for one name. A
  // temporary file named after the report with anything added would be too long to create.
  const std::string path = folder + "/" + std::string(251, 'r') + ".xml";  // 255 bytes
  const qor::testing::ChildOutcome outcome =
      runWith(FixtureProgram, {{"QORTEST_JUNIT_XML", path}}, {"basic::passes"});
  EXPECT_EQ(describeEnd(outcome.waitStatus), "exit status 0");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(folderEntries(folder), std::vector<std::string>{std::string(251, 'r') + ".xml"});
}

TEST(JunitReport, RelativePathsStayInTheStartingDirectory) {
  const std::string folder = scratchFolder();
  const qor::testing::ChildOutcome outcome = qor::testing::runChild(
      {.program = FixtureProgram,
       .args = {"files::moves to another directory"},
       .env = {{"QORTEST_JUNIT_XML", "report.xml"}, {"TEST_PREMATURE_EXIT_FILE", "premature"}},
       .workingDirectory = folder});
  EXPECT_EQ(describeEnd(outcome.waitStatus), "exit status 0");
  // The report is written, and the premature-exit file removed, where the run started.
  EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"report.xml"});
}

TEST(AbortOnError, EndsLikeANormalEndForTheRunner) {
  const std::string folder = scratchFolder();
  const std::string premature = folder + "/premature";
  // Standard output is /dev/full, so the test report cannot be written and the run has an error to
  // abort on.
  const qor::testing::ChildOutcome aborted = qor::testing::runChild(
      {.program = FixtureProgram,
       .args = {"basic::*"},
       .env = {{"QORTEST_ABORT_ON_ERROR", ""}, {"TEST_PREMATURE_EXIT_FILE", premature}},
       .stdoutKind = StdoutKind::DevFull});
  // The abort is an exit with status 1 and not a death by SIGABRT.
  EXPECT_EQ(describeEnd(aborted.waitStatus), "exit status 1");
  EXPECT_EQ(aborted.err, std::string("Error: cannot write the test report to standard output: ") +
                             std::strerror(ENOSPC) + "\n");
  // The program ended by its own decision, so the marker must be gone, unlike after the crashes
  // above.
  EXPECT_FALSE(pathExists(premature));
}

}  // namespace
}  // namespace qor::e2e
