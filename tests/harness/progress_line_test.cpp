// The progress line: its text, cut to the terminal's width, and its drawing as bytes: drawn in
// place once due, not drawn again while its text stays, erased only when shown, never after its
// run ended nor from a forked process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "qor/harness/report/detail/progress_line.hpp"
#include "support/captured_stream.hpp"

namespace {

using namespace std::chrono_literals;
using qor::harness::ProgressCounts;
using qor::harness::ProgressLine;
using qor::harness::progressText;
using qor::harness::testing_support::CapturedStream;

TEST(ProgressText, CountsThenTheRunningTestsCutToTheWidth) {
  struct Case {
    const char* name;
    // The values stand for done, failed and total, in that order: {12, 1, 40} gives "[12/40 done,
    // 1 failed]".
    ProgressCounts counts;
    std::vector<std::string> running;
    // Counted in columns, not bytes. In these cases the counts take 20 and " running: " takes 10,
    // so a width of 30 drops the whole test name, while 36 leaves room for "s::a", a space and the
    // dash, which is three bytes but one column.
    std::size_t width;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"nothing running", {12, 1, 40}, {}, 80, "[12/40 done, 1 failed]"},
      {"one test", {0, 0, 3}, {"parser::reads"}, 80, "[0/3 done, 0 failed] running: parser::reads"},
      {"several tests",
       {2, 0, 9},
       {"a::x", "b::y", "z"},
       80,
       "[2/9 done, 0 failed] running: a::x, b::y, z"},
      {"cut", {0, 0, 3}, {"parser::reads"}, 30, "[0/3 done, 0 failed] running: "},
      {"cut inside the counts", {0, 0, 3}, {}, 5, "[0/3 "},
      {"exactly the width", {0, 0, 3}, {"a::b"}, 34, "[0/3 done, 0 failed] running: a::b"},
      // A character of several bytes takes one column and is never split.
      {"UTF-8", {0, 0, 1}, {"s::a \u2014 b"}, 36, "[0/1 done, 0 failed] running: s::a \u2014"},
      {"control characters escaped",
       {0, 0, 1},
       {"s::a\x1b[2Jb"},
       80,
       "[0/1 done, 0 failed] running: s::a\\x1B[2Jb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(progressText(c.counts, c.running, c.width), c.text);
  }
}

TEST(ProgressText, AStreamThatIsNoTerminalHasEightyColumns) {
  const CapturedStream captured;
  EXPECT_EQ(qor::harness::terminalColumns(::fileno(captured.stream())), 80U);
}

TEST(ProgressLine, DrawnInPlaceAndErasedOnlyWhenShown) {
  CapturedStream captured;
  // A delay of 0ns makes the line due at once, so draw() writes without the test having to wait.
  ProgressLine line(captured.stream(), false, 0ns);
  line.draw();  // no run yet
  line.erase();
  EXPECT_EQ(captured.text(), "");
  line.runStarted(3);
  line.running({"s::a", "s::b"});
  line.draw();
  line.draw();  // the same text: not written again
  line.testEnded(true);
  // testEnded() is told only whether the test failed, not which one ended, so the list of running
  // tests has to be passed anew.
  line.running({"s::b"});
  line.draw();
  line.erase();
  line.erase();
  // The line is already erased, so neither this call nor runEnded() writes anything more.
  line.testEnded(false);
  line.runEnded();
  line.draw();  // after the run: nothing
  // The carriage return goes back to the start of the line and \x1b[K clears from the cursor to
  // its end, so the shorter second text leaves no tail of the first.
  EXPECT_EQ(captured.text(),
            "\r[0/3 done, 0 failed] running: s::a, s::b\x1b[K"
            "\r[1/3 done, 1 failed] running: s::b\x1b[K"
            "\r\x1b[K");
}

TEST(ProgressLine, ColouredCountsGreenThenRedOnceATestFailed) {
  CapturedStream captured;
  ProgressLine line(captured.stream(), true, 0ns);
  line.runStarted(2);
  line.running({"s::a"});
  line.draw();
  line.testEnded(true);
  line.running({});
  line.draw();
  // Here the line is still shown when the run ends, so runEnded() itself has to erase it.
  line.runEnded();
  EXPECT_EQ(captured.text(),
            "\r\x1b[1m\x1b[32m[0/2 done, 0 failed]\x1b[0m running: s::a\x1b[K"
            "\r\x1b[1m\x1b[31m[1/2 done, 1 failed]\x1b[0m\x1b[K"
            "\r\x1b[K");
}

TEST(ProgressLine, NotDrawnBeforeItsDelay) {
  CapturedStream captured;
  ProgressLine line(captured.stream(), false, 3600s);
  line.runStarted(1);
  line.running({"s::a"});
  line.draw();
  ASSERT_TRUE(line.dueAt());
  EXPECT_GT(*line.dueAt(), qor::harness::MonotonicClock::now());
  line.runEnded();
  EXPECT_FALSE(line.dueAt());
  EXPECT_EQ(captured.text(), "");
}

TEST(ProgressLine, AForkedProcessNeverDraws) {
  CapturedStream captured;
  ProgressLine line(captured.stream(), false, 0ns);
  line.runStarted(1);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    line.running({"s::a"});
    line.draw();
    // _exit() does not flush stdio, so without this a line drawn by the child would be lost in its
    // buffer and the test would pass regardless.
    std::fflush(captured.stream());
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(captured.text(), "");
  // The child changed only its own copy of the line, so the parent's still draws and names no
  // running test.
  line.draw();
  EXPECT_EQ(captured.text(), "\r[0/1 done, 0 failed]\x1b[K");
}

}  // namespace
