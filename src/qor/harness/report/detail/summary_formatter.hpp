// What ends a run's report. The summary line of QORTEST_SUMMARY: "N passed, M failed", then
// ", K skipped" when K > 0; with QORTEST_SUMMARY=checks, then ", C checks" (the checks the run
// evaluated). The closing summary: the run's counts and time, then each test that failed, one a
// line, by what reruns it alone. The slowest tests of QORTEST_DURATIONS, with their times.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qor/harness/report/output_formatter.hpp"

namespace qor::harness {

class SummaryFormatter final : public OutputFormatter {
 public:
  explicit SummaryFormatter(bool checks = false) noexcept : checks_(checks) {}
  void runEnded(const RunSummary& summary) override;

 private:
  bool checks_;
};

std::string summaryLine(const RunSummary& summary, bool checks = false);

// A time as the reports show it: seconds to the millisecond, rounded to the nearest, "0.031 s".
std::string secondsText(std::chrono::nanoseconds duration);

// What the closing summary takes from the run.
struct ClosingSummaryView {
  bool color = false;
  // The text that reruns one test alone where the program is run ("--exact=" and its selector).
  std::function<std::string(std::string_view suiteName, std::string_view testName)> rerun;
};

// After each run's report:
//
//   [Summary] 12 passed, 2 failed, 1 skipped, 0 flaky, 57 checks, 0.031 s
//     [FAILED] --exact=parser::reads%20a%20number
//     [FAILED] --exact=parser::refuses%20a%20sign
//
// the failed tests in the order they ended. With colour, the "[Summary]" tag is bright red when a
// test failed, else yellow when one was flaky, else green; "[FAILED]" is bright red; the rest is
// plain, as the console's status lines are.
class ClosingSummary final : public OutputFormatter {
 public:
  explicit ClosingSummary(ClosingSummaryView view) : view_(std::move(view)) {}
  void runStarted(const RunStart& runStart) override;
  void testEnded(const TestResult& testResult) override;
  void runEnded(const RunSummary& summary) override;

 private:
  ClosingSummaryView view_;
  std::vector<std::string> failed_;
};

// "12 passed, 2 failed, 1 skipped, 0 flaky, 57 checks, 0.031 s": every count, zero or not ("1
// check" alone in the singular).
std::string closingCounts(const RunSummary& summary);

// A test that ended, and how long it took.
struct TestDuration {
  std::string suiteName;
  std::string testName;
  std::chrono::nanoseconds duration{0};
};

// The positions of the `count` longest durations, longest first, of equal ones the earlier first;
// every position when count is 0 or above their number.
std::vector<std::size_t> slowestFirst(const std::vector<TestDuration>& durations,
                                      std::uint64_t count);

// After each run's report, its slowest tests:
//
//   [Slowest] 2 of 14 tests
//     12.040 s  parser::reads a large file
//      0.310 s  parser::reads a number
//
// the times aligned on the right. With colour, "[Slowest]" is bright blue as a suite's header.
class SlowestTests final : public OutputFormatter {
 public:
  SlowestTests(bool color, std::uint64_t count) noexcept : color_(color), count_(count) {}
  void runStarted(const RunStart& runStart) override;
  void testEnded(const TestResult& testResult) override;
  void runEnded(const RunSummary& summary) override;

 private:
  bool color_;
  std::uint64_t count_;
  std::vector<TestDuration> durations_;
};

}  // namespace qor::harness
