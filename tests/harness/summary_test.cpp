// What ends a run's report, as text: the closing summary's counts, a time to the millisecond,
// the order of the slowest tests; and the console's status line with the test's time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "qor/harness/report/console_formatter.hpp"
#include "qor/harness/report/detail/summary_formatter.hpp"
#include "support/captured_stream.hpp"

namespace {

using namespace std::chrono_literals;
using qor::harness::RunSummary;
using qor::harness::TestDuration;

// Rounds half up to whole milliseconds: 499'999 ns gives 0.000 and 500'000 ns gives 0.001. The
// rounding must carry into the seconds, so 1'999'500'000 ns reads "2.000 s". Long times stay in
// seconds, without minutes or hours.
TEST(SecondsText, ToTheNearestMillisecond) {
  struct Case {
    std::chrono::nanoseconds duration;
    std::string text;
  };
  const std::vector<Case> cases = {
      {0ns, "0.000 s"},
      {499'999ns, "0.000 s"},
      {500'000ns, "0.001 s"},
      {31ms, "0.031 s"},
      {1'234'499'999ns, "1.234 s"},
      {1'999'500'000ns, "2.000 s"},
      {86'400s, "86400.000 s"},
      {-5ms, "0.000 s"},  // no clock here gives it; shown as nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(qor::harness::secondsText(c.duration), c.text);
  }
}

// The flaky count stands before the checks in the text, though the struct declares it last. Zero
// counts are written out too, and only the word for the checks changes with its number: "1 check"
// but "0 checks".
TEST(ClosingCounts, EveryCountThenTheTime) {
  struct Case {
    RunSummary summary;
    std::string text;
  };
  const std::vector<Case> cases = {
      {RunSummary{}, "0 passed, 0 failed, 0 skipped, 0 flaky, 0 checks, 0.000 s"},
      {RunSummary{.passed = 12,
                  .failed = 2,
                  .skipped = 1,
                  .wallTime = 31'400'000ns,
                  .checks = 57,
                  .flaky = 3},
       "12 passed, 2 failed, 1 skipped, 3 flaky, 57 checks, 0.031 s"},
      {RunSummary{.passed = 1, .wallTime = 2s, .checks = 1},
       "1 passed, 0 failed, 0 skipped, 0 flaky, 1 check, 2.000 s"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qor::harness::closingCounts(c.summary), c.text);
  }
}

// The result holds positions in the given list, not the durations. The two tests of 9 ms are at 1
// and 4 and the two of 5 ms at 0 and 2, so the full order is 1, 4, 0, 2, 3. A count above the
// list's size, 9 for five tests, gives them all.
TEST(SlowestFirst, TheLongestFirstAndOfEqualOnesTheEarlier) {
  const std::vector<TestDuration> durations = {
      {"s", "a", 5ms}, {"s", "b", 9ms}, {"s", "c", 5ms}, {"t", "d", 1ms}, {"t", "e", 9ms}};
  struct Case {
    std::uint64_t count;
    std::vector<std::size_t> order;
  };
  const std::vector<Case> cases = {
      {1, {1}},
      {2, {1, 4}},
      {3, {1, 4, 0}},
      {5, {1, 4, 0, 2, 3}},
      {9, {1, 4, 0, 2, 3}},
      {0, {1, 4, 0, 2, 3}},  // 0: every test
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(qor::harness::slowestFirst(durations, c.count), c.order);
  }
  EXPECT_TRUE(qor::harness::slowestFirst({}, 3).empty());
}

TEST(ConsoleTimes, EachStatusLineEndsWithTheTestsTimeWhenAsked) {
  struct Case {
    bool color;
    bool show;
    std::string expected;
  };
  // In colour, the bold red ends after the tag, and the time comes before the closing reset.
  const std::vector<Case> cases = {
      {false, false, "  [FAILED] t\n"},
      {false, true, "  [FAILED] t (1.500 s)\n"},
      {true, true, "\x1b[1m\x1b[31m  [FAILED] \x1b[0mt (1.500 s)\x1b[0m\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // Declared before the formatter that is given its stream, so it is destroyed after it.
    qor::harness::testing_support::CapturedStream captured;
    qor::harness::ConsoleOutputFormatter formatter(qor::harness::OutputLevel::PRINT_ALL, c.color,
                                                   captured.stream());
    // Times are off until asked for, whatever the colour.
    EXPECT_FALSE(formatter.showsDurations());
    formatter.showDurations(c.show);
    formatter.testEnded(
        qor::harness::TestResult{"s", "t", qor::harness::TestStatus::FAILED, 1'500'000'000ns});
    EXPECT_EQ(captured.text(), c.expected);
  }
}

TEST(ConsoleTimes, TheDefaultConsoleShowsThemWhenTheSettingsAsk) {
  qor::harness::ConsoleSettings settings;
  settings.color = qor::harness::ColorChoice::Never;
  // Both calls pass the same settings object, so the flag must be taken from its state at each
  // call.
  EXPECT_FALSE(qor::harness::defaultConsoleFormatter(settings)->showsDurations());
  settings.showDurations = true;
  EXPECT_TRUE(qor::harness::defaultConsoleFormatter(settings)->showsDurations());
}

}  // namespace
