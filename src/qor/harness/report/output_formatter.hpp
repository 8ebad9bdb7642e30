// The interface between the run protocol and whatever reports on it: the records each event
// carries as fields, and the formatter base, whose operations are listed in the order they
// fire. Every operation of the base does nothing, so a formatter overrides only what it needs.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qor/runtime/exceptions.hpp"

namespace qor::harness {

enum class TestStatus : std::uint8_t { OK = 0, FAILED = 1, SKIPPED = 2 };

// The outcome of one test as every formatter receives it when the test ends.
struct TestResult {
  std::string suiteName;
  std::string testName;
  TestStatus status = TestStatus::OK;
  // From just before testStarted to just before testEnded, on a monotonic clock.
  std::chrono::nanoseconds duration{0};
};

// The text of a status in the report: "OK", "FAILED", "SKIPPED".
constexpr std::string_view statusText(TestStatus status) noexcept {
  switch (status) {
    case TestStatus::OK:
      return "OK";
    case TestStatus::FAILED:
      return "FAILED";
    case TestStatus::SKIPPED:
      return "SKIPPED";
  }
  return "";
}

// A run of the selected tests of every suite starts.
struct RunStart {
  std::size_t selectedCount = 0;
};

// The run ends: how its tests ended and how long it took by the monotonic clock.
struct RunSummary {
  std::size_t passed = 0;
  std::size_t failed = 0;
  std::size_t skipped = 0;
  std::chrono::nanoseconds wallTime{0};
};

// One operand of a failed check as its report line shows it: "<text> was <value>".
struct OperandValue {
  std::string text;
  std::string value;
};

// A failed check with its parts. `message` is the report's first line, "<file>(<line>,
// <column>): Check failed: <expression>"; `operands` hold one entry per operand line.
struct CheckFailure {
  std::string file;
  std::int64_t line = 0;
  std::int64_t column = 0;
  std::string expression;
  std::string message;
  std::vector<OperandValue> operands;
  // A QOR_REQUIRE: the test ends after this report.
  bool fatal = false;
};

// An exception captured in a test's setup or body. `typeName` is the name recorded at the
// raise for the system's own exceptions and "<foreign exception>" for others; `trace` is the
// recorded traceback, outermost first (empty for foreign exceptions), `stackTrace` its text.
struct UnhandledException {
  std::string typeName;
  std::string message;
  bool foreign = false;
  std::vector<runtime::TraceEntry> trace;
  std::string stackTrace;
};

// One failure report. `checkpoints` are the report's lines as the console prints them, oldest
// first: lines gathered with checkpoint(), then the failed check's lines, then the captured
// exception's line. `check` and `exception` give the same failure as fields; either, both or
// neither may be present (a formatter that raised while a check was reported leaves both).
struct Failure {
  const std::vector<std::string>& checkpoints;
  std::string_view stackTrace;
  const CheckFailure* check = nullptr;
  const UnhandledException* exception = nullptr;
};

// Formatters are shared objects held by the harness until the program ends. Nothing handed to
// an operation outlives the call: copy what must be kept.
class OutputFormatter {
 public:
  virtual ~OutputFormatter() = default;

  // A run of every registered suite starts, with the number of tests the filters select.
  virtual void runStarted(const RunStart& /*runStart*/) {}
  // A suite starts; may keep a copy of the name, not the view.
  virtual void suiteStarted(std::string_view /*suiteName*/) {}
  // A selected test starts; may keep a copy of the name, not the view.
  virtual void testStarted(std::string_view /*testName*/) {}
  // A failure is reported; the record and everything it refers to is lent for the call only.
  virtual void failureOccurred(const Failure& /*failure*/) {}
  // A test ends; the record is lent for the call only.
  virtual void testEnded(const TestResult& /*testResult*/) {}
  // The suite ends.
  virtual void suiteEnded() {}
  // The run ends, after the last suite, when no exception left a suite.
  virtual void runEnded(const RunSummary& /*summary*/) {}
};

}  // namespace qor::harness
