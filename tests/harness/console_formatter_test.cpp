// Every line shape of the console report, plain and styled, at each output level, read back
// byte for byte from the formatter's stream; the unstyled line writer; and a suite run through
// the protocol with the console formatter as its only formatter.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "qor/harness/report/detail/line_writer.hpp"
#include "qor/harness/report/detail/terminal_safe.hpp"
#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/harness/unittest.hpp"
#include "qor/runtime/exceptions.hpp"
#include "support/captured_stream.hpp"
#include "support/harness_fixture.hpp"

namespace {

using qor::harness::ConsoleOutputFormatter;
using qor::harness::OutputLevel;
using qor::harness::TestResult;
using qor::harness::TestStatus;
using qor::harness::testing_support::CapturedStream;

// Escape sequences are written out as raw bytes here and in the expected texts, so a comparison
// fails on a single misplaced code.
const std::string Bold = "\x1b[1m";
const std::string Reset = "\x1b[0m";
// The em dash as its three UTF-8 bytes. One terminalSafe row below keeps just the first two, which
// gives a sequence cut short.
const std::string Dash = "\xE2\x80\x94";

using Step = std::function<void(ConsoleOutputFormatter&)>;

// The name is captured by copy because the step runs later, from a LineCase, when this function's
// parameter no longer exists.
Step suiteStarted(std::string name) {
  return [name](ConsoleOutputFormatter& f) { f.suiteStarted(name); };
}
// Copies all three arguments into the step and builds the TestResult on each call; the fields not
// listed keep their defaults. The suite name goes into the result alone and starts no suite in the
// formatter.
Step testEnded(std::string suite, std::string test, TestStatus status) {
  return [=](ConsoleOutputFormatter& f) { f.testEnded(TestResult{suite, test, status}); };
}
// A failure whose lines are the given ones: context lines show as they are. A trace comes with
// a captured exception, whose own line follows the others.
qor::harness::Failure failureWith(std::vector<std::string> lines, std::string trace) {
  qor::harness::Failure failure;
  failure.messages = std::move(lines);
  // Without a trace the failure carries its messages and no exception. With one, the report gains
  // the trace and an "Unhandled exception" line, which the expected texts place before the
  // messages.
  if (!trace.empty()) {
    failure.exception = qor::harness::CapturedException{"ValueError", "", "", false, {}, trace};
  }
  return failure;
}
// Holds copies of the lines and the trace, and builds a new Failure each time the step runs.
Step failureOccurred(std::vector<std::string> lines, std::string trace) {
  return [=](ConsoleOutputFormatter& f) { f.failureOccurred(failureWith(lines, trace)); };
}
const Step suiteEnded = [](ConsoleOutputFormatter& f) { f.suiteEnded(); };
const Step testStarted = [](ConsoleOutputFormatter& f) { f.testStarted("t"); };

// One scenario: the steps run in order on a single formatter, and expected is everything the
// stream holds afterwards, not just the last line.
struct LineCase {
  std::string name;
  OutputLevel level;
  bool color;
  std::vector<Step> steps;
  std::string expected;
};

// The status cases call testEnded without a suiteStarted, yet their lines are indented by two
// spaces: that indent follows the suite name in the result. Failure lines follow the formatter's
// own state instead: four spaces between suiteStarted and suiteEnded, none outside. Trace lines
// are not indented in either place.
std::vector<LineCase> lineCases() {
  // The level filters status lines only. PRINT_ALL shows each status, PRINT_FAILURES just FAILED,
  // and PRINT_NONE none of them, while suite headers and failure details still appear at
  // PRINT_NONE.
  const OutputLevel all = OutputLevel::PRINT_ALL;
  const OutputLevel failures = OutputLevel::PRINT_FAILURES;
  const OutputLevel none = OutputLevel::PRINT_NONE;
  // A test name with multi-byte characters, which must reach the output unchanged both plain and
  // styled.
  const std::string enemy = "radar on enemy " + Dash + " returns overshoot only";
  // A styled line is bold, colour, label, reset, name, reset, line break. The colour codes are 34
  // (blue) for a suite, 32 (green) for OK, 31 (red) for FAILED and 33 (yellow) for SKIPPED. A
  // suite header's leading line break comes after the bold and colour codes, so moving it in front
  // of them would change the bytes.
  return {
      {"suite header", all, false, {suiteStarted("radar_lock")}, "\n[Suite] radar_lock\n"},
      {"suite header styled",
       all,
       true,
       {suiteStarted("radar_lock")},
       "\x1b[1m\x1b[34m\n[Suite] \x1b[0mradar_lock\x1b[0m\n"},
      {"suite header at PRINT_NONE", none, false, {suiteStarted("s")}, "\n[Suite] s\n"},
      {"OK",
       all,
       false,
       {testEnded("radar_lock", enemy, TestStatus::OK)},
       "  [OK] " + enemy + "\n"},
      {"OK styled",
       all,
       true,
       {testEnded("radar_lock", enemy, TestStatus::OK)},
       "\x1b[1m\x1b[32m  [OK] \x1b[0m" + enemy + "\x1b[0m\n"},
      {"FAILED", all, false, {testEnded("s", "t", TestStatus::FAILED)}, "  [FAILED] t\n"},
      {"FAILED styled",
       all,
       true,
       {testEnded("s", "t", TestStatus::FAILED)},
       "\x1b[1m\x1b[31m  [FAILED] \x1b[0mt\x1b[0m\n"},
      {"SKIPPED", all, false, {testEnded("s", "t", TestStatus::SKIPPED)}, "  [SKIPPED] t\n"},
      {"SKIPPED styled",
       all,
       true,
       {testEnded("s", "t", TestStatus::SKIPPED)},
       "\x1b[1m\x1b[33m  [SKIPPED] \x1b[0mt\x1b[0m\n"},
      {"no suite name, no indentation",
       all,
       false,
       {testEnded("", "t", TestStatus::OK)},
       "[OK] t\n"},
      {"no suite name styled",
       all,
       true,
       {testEnded("", "t", TestStatus::OK)},
       "\x1b[1m\x1b[32m[OK] \x1b[0mt\x1b[0m\n"},
      {"PRINT_FAILURES hides OK", failures, false, {testEnded("s", "t", TestStatus::OK)}, ""},
      {"PRINT_FAILURES hides SKIPPED",
       failures,
       true,
       {testEnded("s", "t", TestStatus::SKIPPED)},
       ""},
      {"PRINT_FAILURES shows FAILED",
       failures,
       false,
       {testEnded("s", "t", TestStatus::FAILED)},
       "  [FAILED] t\n"},
      {"PRINT_NONE hides FAILED", none, true, {testEnded("s", "t", TestStatus::FAILED)}, ""},
      {"failure details in a suite",
       none,
       false,
       {suiteStarted("s"), failureOccurred({"first", "rate was 0.0"}, "")},
       "\n[Suite] s\n    first\n    rate was 0.0\n"},
      {"failure details outside a suite", all, false, {failureOccurred({"first"}, "")}, "first\n"},
      {"failure details after the suite ended",
       all,
       false,
       {suiteStarted("s"), suiteEnded, failureOccurred({"first"}, "")},
       "\n[Suite] s\nfirst\n"},
      {"failure details are never styled",
       all,
       true,
       {failureOccurred({"first", "second"}, "trace\n")},
       "trace\n\nUnhandled exception:  [ValueError]\nfirst\nsecond\n"},
      {"stack trace, an empty line, then the lines",
       all,
       false,
       {suiteStarted("s"), failureOccurred({}, "a.cpp(3) test\nb.cpp(9) raiser\n")},
       "\n[Suite] s\na.cpp(3) test\nb.cpp(9) raiser\n\n    Unhandled exception:  [ValueError]\n"},
      {"no lines and no trace print nothing", all, false, {failureOccurred({}, "")}, ""},
      // What a test names or prints reaches the terminal with its control characters escaped.
      {"control characters in names",
       all,
       false,
       {suiteStarted("s\x1b[2J"), testEnded("s", "t\n  [OK] u\r", TestStatus::FAILED)},
       "\n[Suite] s\\x1B[2J\n  [FAILED] t\\x0A  [OK] u\\x0D\n"},
      {"control characters in names styled",
       all,
       true,
       {suiteStarted("s\x07"), testEnded("s", "t\x1b]0;title\x07", TestStatus::OK)},
       "\x1b[1m\x1b[34m\n[Suite] \x1b[0ms\\x07\x1b[0m\n\x1b[1m\x1b[32m  [OK] "
       "\x1b[0mt\\x1B]0;title\\x07\x1b[0m\n"},
      {"control characters in failure lines",
       all,
       false,
       {suiteStarted("s"), failureOccurred({"output of the test:", "\x1b[31mred\x1b[0m\tok"}, "")},
       "\n[Suite] s\n    output of the test:\n    \\x1B[31mred\\x1B[0m\tok\n"},
      {"testStarted and suiteEnded print nothing", all, true, {testStarted, suiteEnded}, ""},
  };
}

TEST(ConsoleFormatterTest, LineShapes) {
  for (const LineCase& c : lineCases()) {
    SCOPED_TRACE(c.name);
    // A new stream and formatter for each case, so a suite left open by one case cannot indent the
    // lines of the next. The stream is declared first and therefore outlives the formatter that
    // writes to it.
    CapturedStream captured;
    ConsoleOutputFormatter formatter(c.level, c.color, captured.stream());
    for (const Step& step : c.steps) {
      step(formatter);
    }
    // The whole text is compared, so stray output fails too; this is what gives the cases that
    // expect nothing their meaning.
    EXPECT_EQ(captured.text(), c.expected);
  }
}

// Control characters are escaped byte by byte; valid UTF-8 (an em dash, an accent) and the tab
// stay as they are, and text without a control character is not copied.
TEST(TerminalSafeTest, EscapesControlCharactersOnly) {
  // The explicit length 7 keeps the zero byte in the text; built from the pointer alone, the
  // string would end after "nul". The literals split after \x9b stop the hex escape there, since
  // it would otherwise take the following 2 as another digit.
  const struct {
    std::string text;
    std::string expected;
  } rows[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"radar " + Dash + " caf\xc3\xa9\tcolumn", "radar " + Dash + " caf\xc3\xa9\tcolumn"},
      {"\x1b[31mred", "\\x1B[31mred"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"a\nb\rc\x7f", "a\\x0Ab\\x0Dc\\x7F"},
      // C1 controls, as a stray byte and encoded in UTF-8; other stray bytes stay.
      {"\x9b"
       "2J \xc2\x9b"
       "2J \xc2\xa0 \xe9",
       "\\x9B2J \\xC2\\x9B2J \xc2\xa0 \xe9"},
      // A sequence cut short: its lead byte stays, its stray 0x80 is a C1 control.
      {Dash.substr(0, 2) + "\x1b", "\xe2\\x80\\x1B"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    // Storage handed to terminalSafe for the escaped form. It is declared before the view so that
    // it is still alive when the view is read.
    std::string escaped;
    const std::string_view shown = qor::harness::terminalSafe(row.text, escaped);
    EXPECT_EQ(shown, row.expected);
    // Checks both directions at once: a text that needs no escaping must come back as a view of
    // the caller's own bytes, and a changed one must point elsewhere. Comparing contents alone
    // would not notice a needless copy.
    EXPECT_EQ(shown.data() == row.text.data(), row.text == row.expected);
  }
}

// Section names are joined with " / " on one line, which comes before the exception line and the
// messages. Unlike the console report, this text has no empty line after the trace.
TEST(FailureTextTest, TheTraceThenEachFailureLineWithItsLineBreak) {
  qor::harness::Failure failure;
  failure.sections = {"outer", "inner"};
  failure.messages = {"context"};
  failure.exception = qor::harness::CapturedException{"E", "", "boom", false, {}, "trace\n"};
  const std::string expected =
      "trace\nin section: outer / inner\nUnhandled exception: boom [E]\ncontext\n";
  EXPECT_EQ(qor::harness::failureText(failure), expected);
  // The overload that takes lines already made by failureLines must agree with the one that takes
  // only the failure.
  EXPECT_EQ(qor::harness::failureText(failure, qor::harness::failureLines(failure)), expected);
  // A failure with nothing in it gives no text at all, not a lone line break.
  EXPECT_EQ(qor::harness::failureText(qor::harness::Failure{}), "");
}

// Runs at PRINT_NONE to show that the flags follow the events even when the status line is
// suppressed. Ending the test clears inTest; inSuite is cleared by suiteEnded.
TEST(ConsoleFormatterTest, SuiteAndTestFlags) {
  CapturedStream captured;
  ConsoleOutputFormatter formatter(OutputLevel::PRINT_NONE, false, captured.stream());
  EXPECT_FALSE(formatter.inSuite());
  formatter.suiteStarted("s");
  EXPECT_TRUE(formatter.inSuite());
  formatter.testStarted("t");
  EXPECT_TRUE(formatter.inTest());
  formatter.testEnded(TestResult{"s", "t", TestStatus::OK});
  EXPECT_FALSE(formatter.inTest());
  formatter.suiteEnded();
  EXPECT_FALSE(formatter.inSuite());
}

// Only the getters are read and no event is sent, so the test writes no report lines. A new
// formatter starts outside any suite and any test.
TEST(ConsoleFormatterTest, NewFormatterKeepsItsSettings) {
  const auto formatter = qor::harness::newConsoleOutputFormatter(OutputLevel::PRINT_FAILURES, true);
  EXPECT_EQ(formatter->outputLevel(), OutputLevel::PRINT_FAILURES);
  EXPECT_TRUE(formatter->colorOutput());
  EXPECT_FALSE(formatter->inSuite());
  EXPECT_FALSE(formatter->inTest());
}

// Unbuffered /dev/full: every write fails at once.
class FullDevice {
 public:
  // The open can fail where the device does not exist, so stream() may be null and the tests
  // assert on it before use.
  FullDevice() : stream_(std::fopen("/dev/full", "w")) {
    if (stream_ != nullptr) {
      // With a buffer, a short write would appear to succeed and the error would surface only at a
      // flush or at close. setvbuf has to come before any other operation on the stream.
      std::setvbuf(stream_, nullptr, _IONBF, 0);
    }
  }
  // fclose must not be given a null pointer, hence the check for a failed open.
  ~FullDevice() {
    if (stream_ != nullptr) {
      std::fclose(stream_);
    }
  }
  std::FILE* stream() const { return stream_; }

 private:
  std::FILE* stream_;
};

// The two modes treat a failed write differently: the styled path raises IOError, while the plain
// path drops the error and carries on.
TEST(ConsoleFormatterTest, StyledWriteFailureRaisesPlainOneIsIgnored) {
  FullDevice full;
  ASSERT_NE(full.stream(), nullptr);
  ConsoleOutputFormatter styled(OutputLevel::PRINT_ALL, true, full.stream());
  EXPECT_THROW(styled.suiteStarted("s"), qor::runtime::IOError);
  // Uses the formatter that has just raised: the earlier error does not silence it, and the next
  // event raises again.
  EXPECT_THROW(styled.testEnded(TestResult{"s", "t", TestStatus::OK}), qor::runtime::IOError);
  ConsoleOutputFormatter plain(OutputLevel::PRINT_ALL, false, full.stream());
  EXPECT_NO_THROW(plain.suiteStarted("s"));
  EXPECT_NO_THROW(plain.testEnded(TestResult{"s", "t", TestStatus::OK}));
  // Covers the trace and the failure lines too, which are written separately from headers and
  // status lines.
  EXPECT_NO_THROW(plain.failureOccurred(failureWith({"line"}, "trace\n")));
}

// Pieces are joined with nothing between them and get one line break at the end, so the caller
// supplies its own spaces and brackets.
TEST(LineWriterTest, PiecesAsRawBytesThenALineBreak) {
  using qor::harness::echoBinSafe;
  // A row stores the call itself instead of its pieces. The lambdas capture nothing, so they
  // convert to a plain function pointer.
  struct Row {
    void (*write)(std::FILE*);
    std::string expected;
  };
  // No pieces still gives a line break. In the last row the lengths 3 and 4 make the zero byte
  // count: three bytes go in and four come out, the fourth being the line break.
  const std::vector<Row> rows = {
      {[](std::FILE* s) { echoBinSafe({}, s); }, "\n"},
      {[](std::FILE* s) {
         echoBinSafe({"", ""}, s);
       },
       "\n"},
      {[](std::FILE* s) {
         echoBinSafe({"  ", "[", "OK", "] ", "name"}, s);
       },
       "  [OK] name\n"},
      {[](std::FILE* s) { echoBinSafe({std::string_view("a\0b", 3)}, s); },
       std::string("a\0b\n", 4)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    CapturedStream captured;
    row.write(captured.stream());
    EXPECT_EQ(captured.text(), row.expected);
  }
}

TEST(LineWriterTest, WriteErrorsAreIgnored) {
  FullDevice full;
  ASSERT_NE(full.stream(), nullptr);
  EXPECT_NO_THROW(qor::harness::echoBinSafe({"lost"}, full.stream()));
}

}  // namespace

// A suite reported by the console formatter alone, as the program's report shows it.
namespace {
// Read by both harness tests below: the first check holds against 0.0, the second compares it with
// 5.0 and fails, and the value shows up in the expected report.
double reportedRate = 0.0;
}  // namespace

QOR_SUITE(consoleSuite, "console") {}
QOR_TEST(consoleSuite, "passes") { QOR_CHK(reportedRate == 0.0); }
QOR_TEST(consoleSuite, "fails") {
  // The local gives the check a variable to report: the expected detail line "rate was 0.0" uses
  // its name and value, so renaming it changes the report.
  const double rate = reportedRate;
  QOR_CHK(rate == 5.0);
}
// Counts back over the closing brace to the failing QOR_CHK. Inserting or removing a line between
// the two makes the expected message point at the wrong place.
const int consoleCheckLine = __LINE__ - 2;

namespace {

class ConsoleReportTest : public qor::harness::testing_support::HarnessFixture {};

// A failure's details are written when the failure occurs and the status line when the test ends,
// which fixes their order. The details are indented by four spaces and the status line by two, and
// the passing test contributes its status line alone.
TEST_F(ConsoleReportTest, FailureDetailsComeBeforeTheStatusLine) {
  CapturedStream captured;
  qor::harness::harnessState().appendFormatter(
      std::make_shared<ConsoleOutputFormatter>(OutputLevel::PRINT_ALL, false, captured.stream()));
  qor::harness::runSuite(consoleSuite);
  const std::string expected =
      "\n[Suite] console\n  [OK] passes\n    " +
      qor::harness::testing_support::checkMessage(__FILE__, consoleCheckLine, 15, "rate == 5.0") +
      "\n    rate was 0.0\n  [FAILED] fails\n";
  EXPECT_EQ(captured.text(), expected);
}

}  // namespace
