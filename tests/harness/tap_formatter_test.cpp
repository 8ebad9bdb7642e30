// The TAP report's document, from events fed to the formatter: test lines, the plan over
// repetitions, skips, YAML blocks, escaping, the abort's and the outside failure's "Bail out!",
// and the placeholder and write policy it shares with every report file.
#include "qor/harness/report/detail/tap_formatter.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qor/harness/report/detail/file_formats.hpp"

namespace qor::harness {
namespace {

// One test's events: its status, its failures and the skip reason.
struct TestEvents {
  std::string suite;
  std::string test;
  TestStatus status = TestStatus::OK;
  std::vector<Failure> failures;
  std::string skipReason;
};

// `expression` lives as long as the program, as a check's does.
Failure checkFailure(std::string_view expression, std::vector<OperandValue> operands) {
  // The fixed position is what the expected documents repeat as "t.cpp(7, 3)"; changing it here
  // means changing them all.
  Failure failure;
  CheckFailure check;
  check.file = "t.cpp";
  check.line = 7;
  check.column = 3;
  check.expression = expression;
  check.operands = std::move(operands);
  failure.check = std::move(check);
  return failure;
}

// Only the exception is set, not the check, so the report words it as "Unhandled exception:
// <message> [ValueError]".
Failure exceptionFailure(std::string message) {
  Failure failure;
  CapturedException exception;
  exception.typeName = "ValueError";
  exception.message = std::move(message);
  failure.exception = std::move(exception);
  return failure;
}

// The text passed in is reported as the failure's whole line, with no position before it.
Failure deathFailure(std::string death) {
  Failure failure;
  failure.death = std::move(death);
  return failure;
}

// Runs `tests` through the formatter as `repetitions` runs, each of the whole list.
void feed(TapFormatter& tap, const std::vector<TestEvents>& tests, std::uint64_t repetitions = 1) {
  // The whole selection is needed before the first test, since the plan is written from it: its
  // size times the repetitions.
  std::vector<TestName> selected;
  for (const TestEvents& events : tests) {
    selected.push_back({events.suite, events.test});
  }
  for (std::uint64_t repetition = 0; repetition < repetitions; ++repetition) {
    tap.runStarted(RunStart{selected, repetition, repetitions});
    std::string suite;
    for (const TestEvents& events : tests) {
      // Suite events are derived from changes of name, so the tests of a suite must stand next to
      // each other: s, s, t gives two suites, but s, t, s gives three. The empty string means that
      // no suite is open yet, so a table must not use it as a suite's name.
      if (events.suite != suite) {
        if (!suite.empty()) {
          tap.suiteEnded();
        }
        suite = events.suite;
        tap.suiteStarted(suite);
      }
      tap.testStarted(events.test);
      // Failures go between testStarted and testEnded, so that they belong to the open test and
      // appear in its YAML block.
      for (const Failure& failure : events.failures) {
        tap.failureOccurred(failure);
      }
      tap.testEnded(TestResult{events.suite, events.test, events.status, {}, events.skipReason});
    }
    // Closes the last suite, which the loop leaves open because it ends a suite only on meeting
    // the next one.
    tap.suiteEnded();
    // Repetitions count from 0: with three of them, last is true at 2 only, and that tells the
    // formatter that no further run follows.
    tap.runEnded(RunSummary{.repetition = repetition, .last = repetition + 1 == repetitions});
  }
}

struct DocumentCase {
  // Also becomes the suffix of the test's name, so it must be unique and hold only letters and
  // digits.
  const char* name;
  std::vector<TestEvents> tests;
  std::uint64_t repetitions;
  std::string document;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DocumentCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.name; }

class TapDocument : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(TapDocument, IsTheRunInTap13) {
  const DocumentCase& c = GetParam();
  // A path that cannot be written: only the document is under test here.
  TapFormatter tap("/nonexistent-folder/report.tap");
  feed(tap, c.tests, c.repetitions);
  EXPECT_EQ(tap.document(), c.document);
}

// In a YAML block, message is the first line of the first failure, while lines holds those of all
// the failures, operands included. Severity is "fail" when only checks failed and "error" as soon
// as an exception or a death is among them, even after a failed check. Line breaks and tabs in
// names and skip reasons become spaces, so that each test keeps to one line.
INSTANTIATE_TEST_SUITE_P(
    Runs, TapDocument,
    ::testing::Values(
        DocumentCase{"NoTest", {}, 1, "TAP version 13\n1..0\n"},
        DocumentCase{"PassAndSkip",
                     {{"s", "a", TestStatus::OK, {}, ""},
                      {"s", "b", TestStatus::SKIPPED, {}, "no device"},
                      {"t", "c", TestStatus::SKIPPED, {}, ""}},
                     1,
                     "TAP version 13\n1..3\nok 1 - s::a\nok 2 - s::b # SKIP no device\n"
                     "ok 3 - t::c # SKIP\n"},
        // The plan counts every repetition, and the numbers go on across them.
        DocumentCase{"Repetitions",
                     {{"s", "a", TestStatus::OK, {}, ""}},
                     3,
                     "TAP version 13\n1..3\nok 1 - s::a\nok 2 - s::a\nok 3 - s::a\n"},
        // "#" would start a directive and a line break a new line; "\" escapes.
        DocumentCase{"NamesStayOneLineWithoutDirectives",
                     {{"s#1", "a\\b\nc", TestStatus::SKIPPED, {}, "why # not\tnow"}},
                     1,
                     "TAP version 13\n1..1\nok 1 - s\\#1::a\\\\b c # SKIP why \\# not now\n"},
        DocumentCase{
            "FailedCheckThenException",
            {{"s",
              "a",
              TestStatus::FAILED,
              {checkFailure("x == \"y\"", {{"x", "\"z\\\""}}), exceptionFailure("bad\x01")},
              ""}},
            1,
            "TAP version 13\n1..1\nnot ok 1 - s::a\n  ---\n"
            "  message: \"t.cpp(7, 3): Check failed: x == \\\"y\\\"\"\n"
            "  severity: error\n"
            "  lines:\n"
            "    - \"t.cpp(7, 3): Check failed: x == \\\"y\\\"\"\n"
            "    - \"x was \\\"z\\\\\\\"\"\n"
            "    - \"Unhandled exception: bad\\x01 [ValueError]\"\n"
            "  ...\n"},
        // A first word ending in a colon would read as a mapping to TAP::Parser: the colon is
        // escaped in the sequence, not in the message.
        DocumentCase{"ColonsThatWouldMakeAMapping",
                     {{"s",
                       "a",
                       TestStatus::FAILED,
                       {deathFailure("died: killed by SIGSEGV"), deathFailure("x : y"),
                        checkFailure("ok", {{"a", ": b:"}, {"c:d", "e"}})},
                       ""}},
                     1,
                     "TAP version 13\n1..1\nnot ok 1 - s::a\n  ---\n"
                     "  message: \"died: killed by SIGSEGV\"\n"
                     "  severity: error\n"
                     "  lines:\n"
                     "    - \"died\\x3A killed by SIGSEGV\"\n"
                     "    - \"x \\x3A y\"\n"
                     "    - \"t.cpp(7, 3): Check failed: ok\"\n"
                     "    - \"a was : b:\"\n"
                     "    - \"c\\x3Ad was e\"\n"
                     "  ...\n"},
        DocumentCase{"FailedCheckOnly",
                     {{"s", "a", TestStatus::FAILED, {checkFailure("ok", {})}, ""},
                      {"s", "b", TestStatus::OK, {}, ""}},
                     1,
                     "TAP version 13\n1..2\nnot ok 1 - s::a\n  ---\n"
                     "  message: \"t.cpp(7, 3): Check failed: ok\"\n"
                     "  severity: fail\n"
                     "  lines:\n"
                     "    - \"t.cpp(7, 3): Check failed: ok\"\n"
                     "  ...\n"
                     "ok 2 - s::b\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TapFormatterTest, TheAbortEndsTheReportAtTheFailedTest) {
  TapFormatter tap("/nonexistent-folder/report.tap");
  // Three tests are selected but only two are started: the plan stays 1..3 and the third gets no
  // line.
  const std::array<TestName, 3> selected{{{"s", "a"}, {"s", "b"}, {"s", "c"}}};
  tap.runStarted(RunStart{selected, 0, 1});
  tap.suiteStarted("s");
  tap.testStarted("a");
  tap.testEnded(TestResult{"s", "a", TestStatus::OK, {}, {}});
  tap.testStarted("b");
  Failure failure = checkFailure("ok", {});
  // This flag takes the place of testEnded, which is not sent for "b": on seeing it, the formatter
  // must finish the test as "not ok 2" and close the document with the bail-out line at once.
  failure.endsRun = true;
  tap.failureOccurred(failure);
  EXPECT_EQ(tap.document(),
            "TAP version 13\n1..3\nok 1 - s::a\nnot ok 2 - s::b\n  ---\n"
            "  message: \"t.cpp(7, 3): Check failed: ok\"\n  severity: fail\n  lines:\n"
            "    - \"t.cpp(7, 3): Check failed: ok\"\n  ...\n"
            "Bail out! the run stopped at its first failure\n");
}

TEST(TapFormatterTest, AFailureOutsideAnyTestEndsTheReportInBailOut) {
  TapFormatter tap("/nonexistent-folder/report.tap");
  // Told before the run starts, yet it appears after the test lines, so the formatter has to keep
  // it until then. The first argument goes into the bail-out line; the second is the full text, of
  // which each line becomes a "# " comment. A "#" within either is escaped.
  tap.failureOutsideTests("x.cpp(1, 1): Check failed: a # b",
                          "x.cpp(1, 1): Check failed: a # b\na was 1\n");
  feed(tap, {{"s", "a", TestStatus::OK, {}, ""}});
  EXPECT_EQ(tap.document(),
            "TAP version 13\n1..1\nok 1 - s::a\n"
            "# x.cpp(1, 1): Check failed: a \\# b\n# a was 1\n"
            "Bail out! a failure outside any test: x.cpp(1, 1): Check failed: a \\# b\n");
}

std::string scratchFolder() {
  // mkdtemp writes the folder's final name over the six X characters in place, so the string must
  // be modifiable. Each call makes a new folder, and tests do not find each other's reports.
  std::string folder = ::testing::TempDir() + "tap_formatter_XXXXXX";
  EXPECT_NE(::mkdtemp(folder.data()), nullptr);
  return folder;
}

// A file that cannot be opened gives an empty string, so a missing report shows up as a failed
// comparison.
std::string contentOf(const std::string& path) {
  std::ifstream file(path);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

// From the first run's start until the end, the file says the run did not finish.
TEST(TapFormatterTest, ThePlaceholderStandsUntilTheWholeReport) {
  const std::string path = scratchFolder() + "/report.tap";
  const auto tap = fileFormat("TAP")->create(path, {});
  const std::array<TestName, 2> selected{{{"s", "a"}, {"s", "b"}}};
  // Two tests in each of two repetitions make the plan 1..4, already known at the first start.
  tap->runStarted(RunStart{selected, 0, 2});
  EXPECT_EQ(contentOf(path),
            "TAP version 13\n1..4\nBail out! the run ended before its report was written\n");
  // This is not the last run, so the placeholder must survive both its end and the start of the
  // next; a crash in between still leaves a file that says the run did not finish.
  tap->runEnded(RunSummary{.repetition = 0, .last = false});
  tap->runStarted(RunStart{selected, 1, 2});
  EXPECT_EQ(contentOf(path),
            "TAP version 13\n1..4\nBail out! the run ended before its report was written\n");
  tap->runEnded(RunSummary{.repetition = 1, .last = true});
  // No test events were sent, so the finished report is the version and the plan alone; what
  // counts is that the bail-out line has gone.
  EXPECT_EQ(contentOf(path), "TAP version 13\n1..4\n");
}

// The first failed write is told once, with the path and the reason; later ones are not.
TEST(TapFormatterTest, AFailedWriteIsToldOnce) {
  // The folder itself serves as the report's path. Opening a directory for writing fails whatever
  // the user's permissions, so the test also holds when run as root.
  const std::string folder = scratchFolder();
  std::vector<std::pair<std::string, std::string>> told;
  const auto tap = fileFormat("TAP")->create(
      folder, [&told](const std::string& path, const std::string& reason) {
        told.emplace_back(path, reason);
      });
  tap->runStarted(RunStart{{}, 0, 1});
  EXPECT_TRUE(told.empty());  // the placeholder's failure is not told
  // Together these two calls must leave exactly one entry in told, although the path stays
  // unwritable throughout.
  tap->runEnded(RunSummary{});
  tap->failureOutsideTests("m", "m\n");
  EXPECT_EQ(told, (std::vector<std::pair<std::string, std::string>>{{folder, "is a directory"}}));
}

TEST(FileFormatsTest, EachFormatIsFoundByItsName) {
  for (const FileFormat& format : fileFormats()) {
    // Compares addresses, so the lookup must return the table's own entry and not a copy. Two
    // formats with the same name would fail here too, since a lookup can return only one of them.
    EXPECT_EQ(fileFormat(format.name), &format) << format.name;
  }
  EXPECT_NE(fileFormat("JUNIT"), nullptr);
  EXPECT_NE(fileFormat("TAP"), nullptr);
  // Names match by exact case, and an unknown or empty one gives a null pointer, which a caller
  // must check for before using the result.
  EXPECT_EQ(fileFormat("tap"), nullptr);
  EXPECT_EQ(fileFormat(""), nullptr);
}

}  // namespace
}  // namespace qor::harness
