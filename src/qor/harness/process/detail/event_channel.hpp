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
// The events are frames, each its length and a record as report/detail/failure_record.hpp makes
// them: a worker's word that it started the test it was given, a failure's record for each
// failure, an end record for the test's end, and a marker after them that says whether the worker
// takes another test; and, at any time, a failure outside any test. The parent reads the frames
// as the bytes come, each once.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// The kinds of event, by the tag that starts a frame's record.
enum class EventKind : std::uint8_t {
  Started = 'S',  // a worker took the test it was given: the test runs
  Failure = FailureTag,
  Ended = 'E',    // the test's end: its status, skip reason and count of checks
  Done = 'D',     // the test is done, and the worker waits for the next
  Leaving = 'L',  // the test is done, and the worker ends (the test closed its command socket)
  Outside = 'O',  // a failure outside any test, its failure's record after the tag
};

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
  // A failure outside any test in this process, for the parent to report outside any test. False
  // when the descriptor is gone.
  bool failureOutsideTests(const Failure& failure) const;
  // A worker's word that it took the test it was given.
  bool sendStarted() const noexcept;
  // The marker after a test's events: the process has finished the test, and takes another or
  // not. False when the descriptor is gone (the test closed it).
  bool sendDone(bool leaving) const noexcept;

 private:
  bool send(EventKind kind, std::string_view record) const noexcept;

  int fd_;
  FileIdentity identity_;
  SharedVerdict* verdict_ = nullptr;
};

// One event as it came: its kind and its record (a failure's record for Failure and Outside, the
// end's fields for Ended, nothing for the markers).
struct Event {
  EventKind kind;
  std::string_view record;
};

// The events of a process from its bytes as they come. Each byte is looked at a bounded number
// of times, however the bytes are cut.
class EventReader {
 public:
  void append(std::string_view bytes);
  // The next whole event, valid until the next call; none until more bytes come. An event of an
  // unknown kind is passed over.
  std::optional<Event> next();

 private:
  std::string bytes_;
  std::size_t start_ = 0;
};

// The end of a test as its process sent it.
struct TestEnd {
  TestStatus status = TestStatus::OK;
  std::string skipReason;
  std::uint64_t checks = 0;
};

// Reads the record of an Ended event; none when it does not read back.
std::optional<TestEnd> readTestEnd(std::string_view record);

}  // namespace qor::harness
