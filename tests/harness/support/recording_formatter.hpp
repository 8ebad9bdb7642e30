// A formatter for tests: writes every notification it receives as one line of a shared event
// log, so a test compares the whole sequence with a table, and lets a test act (raise, append a
// formatter) at a chosen notification through a hook.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "qor/harness/output_formatter.hpp"

namespace qor::harness::testing_support {

enum class Notification { SuiteStarted, TestStarted, FailureOccurred, TestEnded, SuiteEnded };

class RecordingFormatter : public OutputFormatter {
 public:
  // Lines go to log, prefixed with label (to tell several formatters apart).
  explicit RecordingFormatter(std::vector<std::string>& log, std::string label = {});

  void suiteStarted(std::string_view suiteName) override;
  void testStarted(std::string_view testName) override;
  void runStarted(const RunStart& runStart) override;
  void failureOccurred(const Failure& failure) override;
  void testEnded(const TestResult& testResult) override;
  void suiteEnded() override;

  // Runs after the notification is logged; may raise.
  std::function<void(Notification)> hook;
  void runEnded(const RunSummary& summary) override;

  // Every failure, whole, in order.
  std::vector<Failure> failures;
  // Run events, kept apart from the log (a program run by runSuite has none).
  std::vector<RunStart> runStarts;
  std::vector<RunSummary> runSummaries;
  // The result of every testEnded, durations included.
  std::vector<TestResult> results;

 private:
  void record(Notification notification, std::string line);

  std::vector<std::string>& log_;
  std::string label_;
};

// The console's lines of a failure joined with " | ".
std::string joinedLines(const Failure& failure);

}  // namespace qor::harness::testing_support
