// The summary line, the closing summary and the slowest tests, through the report's line writer;
// the styled pieces as the console writes its own.
#include "qor/harness/report/detail/summary_formatter.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <numeric>

#include "qor/harness/report/detail/line_writer.hpp"
#include "qor/harness/report/detail/terminal.hpp"
#include "qor/harness/report/detail/terminal_safe.hpp"
#include "qor/runtime/checked_write.hpp"
#include "qor/runtime/frames.hpp"
#include "qor/text/digitsutils.hpp"

namespace qor::harness {

namespace {

// Any separator or trailing space comes in `what`, so callers build a list by chaining calls: 3
// with "passed, " appends "3 passed, ".
void addCount(std::string& text, std::uint64_t count, std::string_view what) {
  text::addInt(text, static_cast<std::int64_t>(count));
  text += ' ';
  text += what;
}

// "\n" and the tag in the colour, then the rest plain, as the console's suite header.
void writeTagged(bool color, ForegroundColor tagColor, std::string_view before,
                 std::string_view tag, std::string_view rest) {
  QOR_FRAME();
  if (color) {
    QOR_AT(setStyle(stdout, {Style::Bright}));
    QOR_AT(setForegroundColor(stdout, tagColor));
    QOR_AT(runtime::write(stdout, before));
    QOR_AT(runtime::write(stdout, tag));
    // The reset comes between tag and rest, so that neither the brightness nor the colour runs on
    // into the counts or names.
    QOR_AT(resetAttributes(stdout));
    QOR_AT(runtime::write(stdout, rest));
    QOR_AT(resetAttributes(stdout));
    QOR_AT(runtime::write(stdout, "\n"));
  } else {
    QOR_AT(echoBinSafe({before, tag, rest}));
  }
}

}  // namespace

void SummaryFormatter::runEnded(const RunSummary& summary) {
  QOR_FRAME();
  QOR_AT(echoBinSafe({summaryLine(summary, checks_)}));
}

// Passed and failed always show, zero or not; skipped shows only above zero, and checks whenever
// asked for, even at 0. Thus 3 passed, 0 failed, 0 skipped with checks on and none evaluated gives
// "3 passed, 0 failed, 0 checks".
std::string summaryLine(const RunSummary& summary, bool checks) {
  std::string line;
  addCount(line, summary.passed, "passed, ");
  addCount(line, summary.failed, "failed");
  if (summary.skipped > 0) {
    line += ", ";
    addCount(line, summary.skipped, "skipped");
  }
  if (checks) {
    line += ", ";
    addCount(line, summary.checks, "checks");
  }
  return line;
}

std::string secondsText(std::chrono::nanoseconds duration) {
  // To the nearest millisecond, half a millisecond up; a negative time cannot come from the
  // monotonic clock and shows as 0.
  const std::int64_t nanoseconds = std::max<std::int64_t>(duration.count(), 0);
  // The comparison adds 1 when the remainder is half a millisecond or more: 1'499'999 ns gives 1
  // and 1'500'000 ns gives 2. Rounding after the division avoids the overflow that adding 500'000
  // to a huge duration could cause.
  const std::int64_t milliseconds = nanoseconds / 1'000'000 + (nanoseconds % 1'000'000 >= 500'000);
  std::string text;
  text::addInt(text, milliseconds / 1000);
  text += '.';
  const std::int64_t fraction = milliseconds % 1000;
  // The three digits are written one by one to keep leading zeros: 31 ms has fraction 31, giving
  // '0', '3', '1' and so "0.031 s".
  text += static_cast<char>('0' + fraction / 100);
  text += static_cast<char>('0' + fraction / 10 % 10);
  text += static_cast<char>('0' + fraction % 10);
  text += " s";
  return text;
}

std::string closingCounts(const RunSummary& summary) {
  std::string text;
  addCount(text, summary.passed, "passed, ");
  addCount(text, summary.failed, "failed, ");
  addCount(text, summary.skipped, "skipped, ");
  addCount(text, summary.flaky, "flaky, ");
  addCount(text, summary.checks, summary.checks == 1 ? "check, " : "checks, ");
  text += secondsText(summary.wallTime);
  return text;
}

// Each repetition starts with an empty list, so a summary names only its own run's failures.
void ClosingSummary::runStarted(const RunStart& /*runStart*/) { failed_.clear(); }

void ClosingSummary::testEnded(const TestResult& testResult) {
  if (testResult.status == TestStatus::FAILED) {
    // The rerun text is made now and kept as a string, so runEnded needs no test result. The view
    // must hold a callable `rerun`, since calling an empty std::function throws.
    failed_.push_back(view_.rerun(testResult.suiteName, testResult.testName));
  }
}

void ClosingSummary::runEnded(const RunSummary& summary) {
  QOR_FRAME();
  // Failures outrank flaky tests: a run with both is red.
  const ForegroundColor tagColor = summary.failed > 0  ? ForegroundColor::Red
                                   : summary.flaky > 0 ? ForegroundColor::Yellow
                                                       : ForegroundColor::Green;
  QOR_AT(writeTagged(view_.color, tagColor, "\n", "[Summary] ", closingCounts(summary)));
  std::string escaped;
  for (const std::string& rerun : failed_) {
    QOR_AT(writeTagged(view_.color, ForegroundColor::Red, "  ", "[FAILED] ",
                       terminalSafe(rerun, escaped)));
  }
}

// Sorts positions, not the records, so the durations stay in the order the tests ended. The stable
// sort keeps that order among equals: times 5, 9, 5 give 1, 0, 2, and a count of 2 leaves 1, 0.
std::vector<std::size_t> slowestFirst(const std::vector<TestDuration>& durations,
                                      std::uint64_t count) {
  std::vector<std::size_t> order(durations.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return durations[a].duration > durations[b].duration;
  });
  // Compared as 64-bit before the cast, so a count too large for size_t never reaches it.
  if (count > 0 && count < order.size()) {
    order.resize(static_cast<std::size_t>(count));
  }
  return order;
}

void SlowestTests::runStarted(const RunStart& /*runStart*/) { durations_.clear(); }

void SlowestTests::testEnded(const TestResult& testResult) {
  // Recorded whatever the status, so failed and skipped tests count in the total too.
  durations_.push_back({testResult.suiteName, testResult.testName, testResult.duration});
}

void SlowestTests::runEnded(const RunSummary& /*summary*/) {
  QOR_FRAME();
  const std::vector<std::size_t> order = slowestFirst(durations_, count_);
  std::string heading;
  // Two counts make one phrase, "2 of " and then "14 tests"; the singular follows the total, not
  // the number shown.
  addCount(heading, order.size(), "of ");
  addCount(heading, durations_.size(), durations_.size() == 1 ? "test" : "tests");
  QOR_AT(writeTagged(color_, ForegroundColor::Blue, "\n", "[Slowest] ", heading));
  // A first pass formats every time, because the padding needs the widest one before the first
  // line is written.
  std::vector<std::string> times;
  std::size_t widest = 0;
  for (const std::size_t position : order) {
    times.push_back(secondsText(durations_[position].duration));
    widest = std::max(widest, times.back().size());
  }
  std::string escaped;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const TestDuration& test = durations_[order[i]];
    // Two spaces of indent plus what the time lacks: beside "12.040 s" (8 characters), "0.310 s"
    // (7) gets 3 spaces. `widest` is at least each size, so the unsigned subtraction cannot wrap.
    const std::string padding(2 + widest - times[i].size(), ' ');
    // A test without a suite shows its bare name, with no leading "::".
    std::string name =
        test.suiteName.empty() ? test.testName : test.suiteName + "::" + test.testName;
    QOR_AT(echoBinSafe({padding, times[i], "  ", terminalSafe(name, escaped)}));
  }
}

}  // namespace qor::harness
