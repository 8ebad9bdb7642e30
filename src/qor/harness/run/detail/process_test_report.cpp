// A test that ran in another process, reported in the parent: its failures as they came (the
// first and the last of a flood, with a line for those left out between), the failures counted
// but lost, how its process died or what it printed, and its end.
#include "qor/harness/run/detail/process_test_report.hpp"

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "qor/harness/process/detail/test_watch.hpp"
#include "qor/harness/run/detail/delivery.hpp"
#include "qor/harness/run/detail/failure_report.hpp"
#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/harness/run/detail/test_tags.hpp"
#include "qor/runtime/detail/signal_name.hpp"
#include "qor/text/digitsutils.hpp"

namespace qor::harness {

namespace {

// "SIGSEGV", or "signal 64" for a number without a name.
std::string signalText(int signal) {
  if (const char* name = runtime::signalName(signal)) {
    return name;
  }
  std::string text = "signal ";
  text::addInt(text, signal);
  return text;
}

// The failures that the test's process counted but whose records did not come.
Failure lostFailures(std::size_t count) {
  Failure lost;
  if (count == 1) {
    lost.messages.emplace_back("a failure of the test did not reach the report");
  } else {
    std::string line;
    text::addInt(line, static_cast<std::int64_t>(count));
    line += " failures of the test did not reach the report";
    lost.messages.push_back(std::move(line));
  }
  return lost;
}

// "[... N failures left out ...]": the failures between the first and the last of a flood.
Failure leftOutFailures(std::uint64_t count) {
  std::string line = "[... ";
  text::addInt(line, static_cast<std::int64_t>(count));
  line += count == 1 ? " failure left out ...]" : " failures left out ...]";
  Failure leftOut;
  leftOut.messages.push_back(std::move(line));
  return leftOut;
}

// Delivers a failure; under the abort setting the first one stops the report here.
bool deliverStops(Failure failure) {
  const bool endsRun = harnessState().settings().abortOnError;
  reportFailure(std::move(failure), AtFirstFailure::Return);
  return endsRun;
}

}  // namespace

std::string deathOf(const TestRecord& record, bool ended) {
  const std::optional<Timeout>& timeout = harnessState().settings().timeout;
  if (!record.processEnded) {
    return {};
  }
  const int status = record.waitStatus;
  if (record.stopSignal != 0) {
    return "died: stopped by " + signalText(record.stopSignal);
  }
  const bool timedOut =
      record.killedForTime || (WIFEXITED(status) && WEXITSTATUS(status) == TimedOutStatus &&
                               timeout && record.endedAt - record.startedAt >= timeout->limit);
  if (timedOut) {
    return "timed out after " + timeout->text + " s";
  }
  if (WIFSIGNALED(status)) {
    return "died: killed by " + signalText(WTERMSIG(status));
  }
  if (ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    return {};
  }
  std::string how = "died: exit status ";
  text::addInt(how, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return how;
}

AttemptReport readAttempt(TestRecord& record, const SharedVerdict& verdict) {
  // The events may have been cut off by the test (its descriptors closed): the shared verdict
  // says how the test ended and how many failures it had.
  const std::uint8_t endedAs = verdict.ended.load();
  const bool ended = record.end.has_value() || endedAs != 0;
  const std::uint32_t failures = verdict.failures.load();
  AttemptReport attempt{std::move(record.failures)};
  if (failures > attempt.received.count()) {
    attempt.lost = failures - attempt.received.count();
  }
  const std::string death = deathOf(record, ended);
  attempt.status = record.end     ? record.end->status
                   : endedAs != 0 ? static_cast<TestStatus>(endedAs - 1)
                                  : TestStatus::FAILED;
  if (!death.empty() || attempt.received.count() > 0 || attempt.lost > 0) {
    attempt.status = TestStatus::FAILED;
  }
  if (!death.empty()) {
    Failure died;
    died.death = death;
    died.output = record.output.text();
    attempt.ending = std::move(died);
  } else if (attempt.status == TestStatus::FAILED && !record.output.empty()) {
    Failure output;
    output.output = record.output.text();
    attempt.ending = std::move(output);
  }
  attempt.duration = record.endedAt - record.startedAt;
  if (record.end) {
    attempt.skipReason = record.end->skipReason;
    attempt.checks = record.end->checks;
  } else if (endedAs != 0) {
    // Without the end record (its descriptor closed by the test), the shared verdict has its
    // checks and its skip's reason.
    attempt.skipReason = std::string(
        verdict.skipReason,
        std::min<std::size_t>(verdict.skipReasonLength.load(), SharedVerdict::SkipReasonBytes));
    attempt.checks = verdict.checks.load();
  }
  return attempt;
}

namespace {

// Delivers the attempt's failures in the order they came; true when the abort setting stopped
// the report at one of them. Each record is read back as it is delivered: the parent holds one
// failure at a time.
bool deliverAttemptStops(const AttemptReport& attempt) {
  const auto deliverRecord = [](const std::string& bytes) {
    const std::unique_ptr<ReceivedFailure> failure = readFailureRecord(bytes);
    return failure != nullptr && deliverStops(failure->failure);
  };
  const CapturedFailures& received = attempt.received;
  for (const std::string& bytes : received.head()) {
    if (deliverRecord(bytes)) {
      return true;
    }
  }
  if (received.leftOut() > 0 && deliverStops(leftOutFailures(received.leftOut()))) {
    return true;
  }
  for (const std::string& bytes : received.tail()) {
    if (deliverRecord(bytes)) {
      return true;
    }
  }
  if (attempt.lost > 0 && deliverStops(lostFailures(attempt.lost))) {
    return true;
  }
  return attempt.ending && deliverStops(*attempt.ending);
}

}  // namespace

ReportEnd reportTestRecord(std::string_view testSuiteName, const TestCase& test,
                           const CallerLine& callerLine, std::span<const AttemptReport> attempts,
                           RunSummary& tally) {
  RunningTest running;
  startTest(testSuiteName, test, callerLine, running);
  const RunningTestScope scope(running);
  std::chrono::nanoseconds duration{0};
  std::uint64_t checks = 0;
  std::uint32_t number = 0;
  for (const AttemptReport& attempt : attempts) {
    ++number;
    if (deliverAttemptStops(attempt)) {
      return ReportEnd::AtFirstFailure;
    }
    duration += attempt.duration;
    checks += attempt.checks;
    if (number < attempts.size()) {
      const TestResult failed{std::string(testSuiteName),
                              std::string(test.name()),
                              attempt.status,
                              attempt.duration,
                              "",
                              attempt.checks,
                              tagNames(test.tags()),
                              number};
      callerLine.mark();
      deliverToFormatters([&](OutputFormatter& formatter) { formatter.attemptFailed(failed); });
    }
  }
  const AttemptReport& last = attempts.back();
  endTest(TestResult{std::string(testSuiteName), std::string(test.name()), last.status, duration,
                     last.skipReason, checks, tagNames(test.tags()), number},
          callerLine, tally);
  return ReportEnd::Whole;
}

}  // namespace qor::harness
