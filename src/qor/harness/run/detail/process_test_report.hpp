// The report of a test run in another process, made in the parent from what the test's process
// sent: the test's start, its failures, how its process died or what it printed when it failed,
// and its end, delivered to the parent's formatters as a run in one process delivers them.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qor/harness/process/detail/test_processes.hpp"
#include "qor/harness/run/detail/running_test.hpp"
#include "qor/harness/run/detail/suite_run.hpp"

namespace qor::harness {

// What stopped the run while a test was reported.
enum class ReportEnd : unsigned char {
  Whole,           // the test was reported whole
  AtFirstFailure,  // the abort setting stopped the report at its first failure
};

// One finished run of a test in another process, as its report will tell it: its failures in
// the order they came (the records its process sent, bounded as they came; a count of those that
// never came; then how its process died or what it printed) and how it ended.
struct AttemptReport {
  CapturedFailures received;
  std::uint64_t lost = 0;
  std::optional<Failure> ending{};
  TestStatus status = TestStatus::FAILED;
  std::chrono::nanoseconds duration{0};
  std::string skipReason{};
  std::uint64_t checks = 0;
};

// Reads what the test's process sent and left of one run; the record's failures are taken.
AttemptReport readAttempt(TestRecord& record, const SharedVerdict& verdict);

// Reports the finished test, at the caller's line: every failed attempt but the last with its
// failures and attemptFailed, then the last attempt and the test's end.
ReportEnd reportTestRecord(std::string_view testSuiteName, const TestCase& test,
                           const CallerLine& callerLine, std::span<const AttemptReport> attempts,
                           RunSummary& tally);

// How a process that did not end its test normally died, as the report says it; empty when the
// test ended and its process exited with 0.
std::string deathOf(const TestRecord& record, bool ended);

}  // namespace qor::harness
