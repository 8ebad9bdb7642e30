// Event lines: "suiteStarted <suite>", "testStarted <test>", "failureOccurred <line> | <line>",
// with " +trace" when a stack trace came along, "testEnded <suite>/<test> <status>",
// "suiteEnded".
#include "recording_formatter.hpp"

#include <utility>

namespace qor::harness::testing_support {

// The log is held by reference: it must outlive the formatter, and formatters that share it
// interleave their lines in the order they are notified.
RecordingFormatter::RecordingFormatter(std::vector<std::string>& log, std::string label)
    : log_(log), label_(std::move(label)) {}

void RecordingFormatter::suiteStarted(std::string_view suiteName) {
  record(Notification::SuiteStarted, "suiteStarted " + std::string(suiteName));
}

void RecordingFormatter::testStarted(std::string_view testName) {
  record(Notification::TestStarted, "testStarted " + std::string(testName));
}

// Run events bypass record, so the hook does not run for them either.
void RecordingFormatter::runStarted(const RunStart& runStart) { runStarts.push_back(runStart); }

void RecordingFormatter::runEnded(const RunSummary& summary) { runSummaries.push_back(summary); }

void RecordingFormatter::failureOccurred(const Failure& failure) {
  // Stored before record runs the hook, so a hook that raises does not lose the failure.
  failures.push_back(failure);
  std::string line = "failureOccurred " + joinedLines(failure);
  // Only the presence of a trace is logged; its text stays in failures.
  if (failure.exception && !failure.exception->stackTrace.empty()) {
    line += " +trace";
  }
  record(Notification::FailureOccurred, std::move(line));
}

void RecordingFormatter::testEnded(const TestResult& testResult) {
  results.push_back(testResult);
  record(Notification::TestEnded, "testEnded " + testResult.suiteName + "/" + testResult.testName +
                                      " " + std::string(statusText(testResult.status)));
}

void RecordingFormatter::suiteEnded() { record(Notification::SuiteEnded, "suiteEnded"); }

std::string joinedLines(const Failure& failure) {
  // By index, so that an empty line still gets its separator.
  const std::vector<std::string> lines = failureLines(failure);
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The lines "", "a" give " | a"; asking whether joined is still empty would drop that
    // separator.
    joined += i == 0 ? "" : " | ";
    joined += lines[i];
  }
  return joined;
}

void RecordingFormatter::record(Notification notification, std::string line) {
  // Logged before the hook, so the line stands even when the hook raises. With label "A:" the line
  // reads "A:suiteEnded".
  log_.push_back(label_ + line);
  if (hook) {
    hook(notification);
  }
}

}  // namespace qor::harness::testing_support
