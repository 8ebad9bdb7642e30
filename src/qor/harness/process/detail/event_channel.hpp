// The road of a test's events from its own process to the parent under isolation: in the child a
// formatter writes each failure, and the test's end, to a pipe; the parent reads them back into
// Failure values that own their texts, and delivers them to its own formatters in run order.
//
// The test may close the pipe (a test that closes every descriptor from 3 up), so the verdict
// does not rest on it: the child also keeps the test's end, its count of failures, its checks and
// its skip's reason in memory shared with the parent, which no descriptor holds. The pipe sits at a
// high descriptor and is checked by inode before each write, so it is never confused with a file
// the test opened under its number; a failure that cannot go through it goes to the child's
// standard error, which the parent shows as the failed test's output.
//
// The events are records as report/detail/failure_record.hpp makes them: a failure's record for
// each failure, an end record for the test's end, and a marker after them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qor/harness/process/detail/own_descriptors.hpp"
#include "qor/harness/report/detail/failure_record.hpp"
#include "qor/harness/report/output_formatter.hpp"

namespace qor::harness {

// A test's verdict as its process keeps it in memory shared with the parent.
struct SharedVerdict {
  // The bytes of a skip's reason kept here; a longer one is cut to them, at a UTF-8 character's
  // start.
  static constexpr std::size_t SkipReasonBytes = 256;
  // The failures the test reported.
  std::atomic<std::uint32_t> failures{0};
  // 1 + the TestStatus once the test ended; 0 before. Stored after the fields below.
  std::atomic<std::uint8_t> ended{0};
  // Once the test ended: its checks and its skip's reason.
  std::atomic<std::uint64_t> checks{0};
  std::atomic<std::uint32_t> skipReasonLength{0};
  char skipReason[SkipReasonBytes];
};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free &&
                  std::atomic<std::uint32_t>::is_always_lock_free &&
                  std::atomic<std::uint8_t>::is_always_lock_free,
              "lock-free atomics are the ones that work between processes");

// The only formatter of a test's process: writes failureOccurred and testEnded to a descriptor,
// whole, each in one write as far as the pipe allows, and keeps the verdict of the test it runs.
class EventWriter final : public OutputFormatter {
 public:
  // `fd` is moved to a high number.
  explicit EventWriter(int fd) noexcept;
  // The verdict of the next test the process runs.
  void useVerdict(SharedVerdict& verdict) noexcept { verdict_ = &verdict; }
  void failureOccurred(const Failure& failure) override;
  void testEnded(const TestResult& testResult) override;
  // The marker after a test's events: the process has finished the test. False when the
  // descriptor is gone (the test closed it).
  bool sendDone() const noexcept;

 private:
  bool send(std::string_view bytes) const noexcept;

  int fd_;
  FileIdentity identity_;
  SharedVerdict* verdict_ = nullptr;
};

// What a test's process sent for a test; `ended` is false when it died before testEnded, `done`
// when the marker after the test's events came.
struct ChildReport {
  std::vector<std::unique_ptr<ReceivedFailure>> failures;
  bool ended = false;
  bool done = false;
  TestStatus status = TestStatus::OK;
  std::string skipReason;
  std::uint64_t checks = 0;
};

// Reads the events up to the done marker; a record cut short by the process's death is left
// out.
ChildReport readChildReport(std::string_view bytes);

}  // namespace qor::harness
