// QORTEST_TIMEOUT's watch over a running test. A watchdog thread, started with the first watched
// test and kept for the rest of the process, signals the test's thread when its time is up; the
// signal handler writes where that thread was (its frame stack, as the fatal-signal report does)
// and the line "Error: the test "<suite>::<test>" timed out after N s", then ends the process.
// A test blocked in a system call is caught too: the signal interrupts it. In a test's own
// process under isolation the exit status tells the parent that the test timed out.
#pragma once

#include <chrono>
#include <string_view>

namespace qor::harness {

// The exit status of a process whose test timed out: 1 for a run in one process, and
// TimedOutStatus in an isolated test's process, where the parent reads it.
inline constexpr int TimedOutStatus = 124;

// Installs the signal handler, which ends the process with `status`. Not signal-safe; call it
// before the first watched test.
void installTimeoutHandler(int status);

// Watches the calling thread for `limit` while alive; the line names the test and the limit as
// given (`seconds`).
class TestWatch {
 public:
  TestWatch(std::string_view suiteName, std::string_view testName, std::string_view seconds,
            std::chrono::nanoseconds limit);
  ~TestWatch();
  TestWatch(const TestWatch&) = delete;
  TestWatch& operator=(const TestWatch&) = delete;
};

}  // namespace qor::harness
