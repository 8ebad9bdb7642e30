// The interface between the run protocol and whatever reports on it: the outcome record of a
// test and the formatter base, whose operations are listed in the order they fire. Every
// operation of the base does nothing, so a formatter overrides only what it needs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor::harness {

enum class TestStatus : std::uint8_t { OK = 0, FAILED = 1, SKIPPED = 2 };

// The outcome of one test as every formatter receives it when the test ends.
struct TestResult {
  std::string suiteName;
  std::string testName;
  TestStatus status = TestStatus::OK;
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

// Formatters are shared objects held by the harness until the program ends. Nothing handed to
// an operation outlives the call: copy what must be kept.
class OutputFormatter {
 public:
  virtual ~OutputFormatter() = default;

  // A suite starts; may keep a copy of the name, not the view.
  virtual void suiteStarted(std::string_view /*suiteName*/) {}
  // A selected test starts; may keep a copy of the name, not the view.
  virtual void testStarted(std::string_view /*testName*/) {}
  // A failure is reported: its lines, oldest first, and the captured exception's traceback
  // (empty for failed checks and foreign exceptions); may keep copies, not the references.
  virtual void failureOccurred(const std::vector<std::string>& /*checkpoints*/,
                               std::string_view /*stackTrace*/) {}
  // A test ends; the record is lent for the call only.
  virtual void testEnded(const TestResult& /*testResult*/) {}
  // The suite ends.
  virtual void suiteEnded() {}
};

}  // namespace qor::harness
