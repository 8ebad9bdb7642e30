// The interface between the run and whatever reports on it: the records each event carries as
// fields, and the formatter base, whose operations are listed in the order they fire. Every
// operation of the base does nothing, so a formatter overrides only what it needs.
//
// Events are delivered one at a time under the harness's report lock, from the thread on which
// they happen (a failure from the thread whose check failed), so a formatter needs no lock of
// its own. Nothing handed to an operation outlives the call: copy what must be kept.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qor/harness/report/check_failure.hpp"
#include "qor/runtime/exceptions.hpp"

#include "qor/runtime/detail/system_macros_push.hpp"

namespace qor::harness {

// The one clock of the harness's durations and deadlines: monotonic, so that a change of the
// system's time cannot make a test take negative time.
using MonotonicClock = std::chrono::steady_clock;

enum class TestStatus : std::uint8_t { OK = 0, FAILED = 1, SKIPPED = 2 };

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

// The outcome of one test as every formatter receives it when the test ends.
struct TestResult {
  std::string suiteName{};
  std::string testName{};
  TestStatus status = TestStatus::OK;
  // From just before testStarted to just before testEnded, on a monotonic clock.
  std::chrono::nanoseconds duration{0};
  // Why a SKIPPED test was skipped; may be empty.
  std::string skipReason{};
  // How many checks the test evaluated, on any of its threads and in every run of its body.
  std::uint64_t checks = 0;
  // The test's tags as written, without their brackets ("fast" for "[fast]").
  std::vector<std::string> tags{};
};

// A test by its names, as a run's selection lists it.
struct TestName {
  std::string_view suiteName;
  std::string_view testName;
};

// A run of the selected tests of every suite starts.
struct RunStart {
  // The selected tests in run order.
  std::span<const TestName> selected{};
  // Which run of QORTEST_REPEAT this is, from 0, and how many there are.
  std::uint64_t repetition = 0;
  std::uint64_t repetitions = 1;
  std::size_t selectedCount() const noexcept { return selected.size(); }
};

// The run ends: how its tests ended and how long it took by the monotonic clock.
struct RunSummary {
  std::size_t passed = 0;
  std::size_t failed = 0;
  std::size_t skipped = 0;
  std::chrono::nanoseconds wallTime{0};
  std::uint64_t repetition = 0;
  // The last run of the program: nothing follows.
  bool last = true;
  // The checks the run's tests evaluated (last, so that older braced lists still read).
  std::uint64_t checks = 0;
  // The tests that passed only when run again after a failure; 0 in a run that retries none.
  std::size_t flaky = 0;
};

// An exception captured in a test. `typeName` is the name recorded at the raise for the system's
// own exceptions and "<foreign exception>" for others, as the console shows it; `dynamicType`
// is the exception's demangled C++ type when it is known. `trace` is the recorded
// traceback, outermost first (empty for foreign exceptions), and `stackTrace` its text.
struct CapturedException {
  std::string typeName{};
  std::string dynamicType{};
  std::string message{};
  bool foreign = false;
  std::vector<runtime::TraceEntry> trace{};
  std::string stackTrace{};
};

// One failure: a check, an exception, or both (an exception raised while the check was being
// reported), with where in the test it happened. Under isolation (each test in a child process)
// a test whose process died fails with `death`, and a failed test's own output comes along.
struct Failure {
  // The sections the test was in, outermost first.
  std::vector<std::string> sections{};
  // The context lines in scope (QOR_INFO, QOR_CAPTURE), oldest first.
  std::vector<std::string> messages{};
  std::optional<CheckFailure> check{};
  std::optional<CapturedException> exception{};
  // How the test's process ended, when it died: "died: killed by SIGSEGV", "died: exit status
  // 3", "timed out after 2 s"; empty while it lives.
  std::string death{};
  // What the test wrote to standard output and standard error itself, captured under isolation.
  std::string output{};
  // The abort setting is on: the process ends right after this report.
  bool endsRun = false;
};

// The first line of a failed check: "<file>(<line>, <column>): Check failed: <expression>".
std::string checkFailureLine(const CheckFailure& check);
// The failure's lines as the console report shows them: the section path, the check's line,
// operand lines and what a matcher wanted, the exception's line, the context messages, then how
// the test died and what it wrote. The exception's traceback text is not among them: it is
// `exception->stackTrace`.
std::vector<std::string> failureLines(const Failure& failure);
// The failure as the console writes it: the exception's traceback text (it ends in a line
// break), then each of its failure lines with its own.
std::string failureText(const Failure& failure);
// The same, from the lines failureLines(failure) gave.
std::string failureText(const Failure& failure, std::span<const std::string> lines);

class OutputFormatter {
 public:
  // Out of line, in the library: its vtable is emitted there once.
  virtual ~OutputFormatter();

  // A run of every registered suite starts (runAllSuites only); the record is lent for the call.
  virtual void runStarted(const RunStart& /*runStart*/) {}
  // A suite starts; may keep a copy of the name, not the view.
  virtual void suiteStarted(std::string_view /*suiteName*/) {}
  // A selected test starts; may keep a copy of the name, not the view.
  virtual void testStarted(std::string_view /*testName*/) {}
  // A failure is reported; the record is lent for the call only.
  virtual void failureOccurred(const Failure& /*failure*/) {}
  // A test ends; the record is lent for the call only.
  virtual void testEnded(const TestResult& /*testResult*/) {}
  // The suite ends.
  virtual void suiteEnded() {}
  // The run ends, after the last suite, when no exception left a suite (runAllSuites only).
  virtual void runEnded(const RunSummary& /*summary*/) {}
};

}  // namespace qor::harness

#include "qor/runtime/detail/system_macros_pop.hpp"
