// The road of a test's events from its own process to the parent under isolation: in the child a
// formatter writes each failure, and the test's end, to a pipe; the parent reads them back into
// Failure values that own their texts, and delivers them to its own formatters in run order.
//
// The test may close the pipe (a test that closes every descriptor from 3 up), so the verdict
// does not rest on it: the child also keeps the test's end and its count of failures in memory
// shared with the parent, which no descriptor holds. The pipe sits at a high descriptor and is
// checked by inode before each write, so it is never confused with a file the test opened under
// its number; a failure that cannot go through it goes to the child's standard error, which the
// parent shows as the failed test's output.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qor/harness/report/output_formatter.hpp"

namespace qor::harness {

// The descriptor moved to a number far above those a program opens one after the other (closed
// under its old number), or left where it is when that fails; close-on-exec either way.
int movedHighDescriptor(int fd) noexcept;
// What a descriptor names, as fstat tells it (two open files never share one); all zero when it
// names nothing. And whether it still names that.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
FileIdentity identityOf(int fd) noexcept;
bool stillNames(int fd, FileIdentity identity) noexcept;

// A test's verdict as its process keeps it in memory shared with the parent.
struct SharedVerdict {
  // The failures the test reported.
  std::atomic<std::uint32_t> failures{0};
  // 1 + the TestStatus once the test ended; 0 before.
  std::atomic<std::uint8_t> ended{0};
};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free &&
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

// A failure read back, with the texts its views point into.
struct ReceivedFailure {
  Failure failure;
  std::deque<std::string> texts;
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

// One failure's record, in the encoding of the events, and the failure read back from it (null
// when the record is cut short or is not a failure's). For a failure passed on from one process
// to another by other roads.
std::string failureRecord(const Failure& failure);
std::unique_ptr<ReceivedFailure> readFailureRecord(std::string_view bytes);

}  // namespace qor::harness
