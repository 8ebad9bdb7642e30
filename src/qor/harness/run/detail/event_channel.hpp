// The road of a test's events from its own process to the parent under isolation: in the child a
// formatter writes each failure, and the test's end, to a pipe; the parent reads them back into
// Failure values that own their texts, and delivers them to its own formatters in run order.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qor/harness/report/output_formatter.hpp"

namespace qor::harness {

// The child's only formatter: writes failureOccurred and testEnded to a descriptor, whole, each
// in one write as far as the pipe allows.
class EventWriter final : public OutputFormatter {
 public:
  explicit EventWriter(int fd) noexcept : fd_(fd) {}
  void failureOccurred(const Failure& failure) override;
  void testEnded(const TestResult& testResult) override;

 private:
  int fd_;
};

// A failure read back, with the texts its views point into.
struct ReceivedFailure {
  Failure failure;
  std::deque<std::string> texts;
};

// What a test's process sent before it ended; `ended` is false when it died before testEnded.
struct ChildReport {
  std::vector<std::unique_ptr<ReceivedFailure>> failures;
  bool ended = false;
  TestStatus status = TestStatus::OK;
  std::string skipReason;
};

// Reads the events; a record cut short by the child's death is left out.
ChildReport readChildReport(std::string_view bytes);

// One failure's record, in the encoding of the events, and the failure read back from it (null
// when the record is cut short or is not a failure's). For a failure passed on from one process
// to another by other roads.
std::string failureRecord(const Failure& failure);
std::unique_ptr<ReceivedFailure> readFailureRecord(std::string_view bytes);

}  // namespace qor::harness
