// A test that ran in another process, reported in the parent: its failures as they came, the
// failures counted but lost, how its process died or what it printed, and its end.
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
  ChildReport received = readChildReport(record.events);
  // The events may have been cut off by the test (its descriptors closed): the shared verdict
  // says how the test ended and how many failures it had.
  const std::uint8_t endedAs = verdict.ended.load();
  const bool ended = received.ended || endedAs != 0;
  const std::uint32_t failures = verdict.failures.load();
  AttemptReport attempt;
  const std::size_t receivedCount = received.failures.size();
  attempt.failures = std::move(received.failures);
  const auto add = [&attempt](Failure failure) {
    attempt.failures.push_back(std::make_unique<ReceivedFailure>());
    attempt.failures.back()->failure = std::move(failure);
  };
  if (failures > receivedCount) {
    add(lostFailures(failures - receivedCount));
  }
  const std::string death = deathOf(record, ended);
  attempt.status = received.ended ? received.status
                   : endedAs != 0 ? static_cast<TestStatus>(endedAs - 1)
                                  : TestStatus::FAILED;
  if (!death.empty() || !attempt.failures.empty()) {
    attempt.status = TestStatus::FAILED;
  }
  if (!death.empty()) {
    Failure died;
    died.death = death;
    died.output = record.output.text();
    add(std::move(died));
  } else if (attempt.status == TestStatus::FAILED && !record.output.empty()) {
    Failure output;
    output.output = record.output.text();
    add(std::move(output));
  }
  attempt.duration = record.endedAt - record.startedAt;
  // Without the end record (its descriptor closed by the test), the shared verdict has its checks
  // and its skip's reason.
  const bool sharedEnd = !received.ended && endedAs != 0;
  attempt.skipReason =
      sharedEnd
          ? std::string(verdict.skipReason, std::min<std::size_t>(verdict.skipReasonLength.load(),
                                                                  SharedVerdict::SkipReasonBytes))
          : received.skipReason;
  attempt.checks = sharedEnd ? verdict.checks.load() : received.checks;
  return attempt;
}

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
    for (const std::unique_ptr<ReceivedFailure>& failure : attempt.failures) {
      if (deliverStops(failure->failure)) {
        return ReportEnd::AtFirstFailure;
      }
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
