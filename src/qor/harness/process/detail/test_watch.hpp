// QORTEST_TIMEOUT's watch over a running test. A watchdog thread, started with the first watched
// test and kept for the rest of the process, ends the process when a test's time is up, whatever
// the test did to its signals.
//
// First it signals the test's thread, with the disposition put back to the harness's own (the
// test may have ignored the signal or installed a handler of its own): the handler writes where
// that thread was (its frame stack, as the fatal-signal report does) and the line
// "Error: the test "<suite>::<test>" timed out after N s", then ends the process. A test blocked
// in a system call is caught too: the signal interrupts it. When the thread cannot take the
// signal (the test blocked it) the watchdog writes the line itself, without a traceback, after a
// grace of SignalGrace, or at once when the test returns late. In a test's own process under
// isolation the exit status tells the parent that the test timed out.
#pragma once

#include <chrono>
#include <string_view>

namespace qor::harness {

// The exit status of a process whose test timed out: 1 for a run in one process, and
// TimedOutStatus in an isolated test's process, where the parent reads it.
inline constexpr int TimedOutStatus = 124;

// How long the watchdog waits for the test's thread to take the signal before it reports the
// timeout itself. A thread that can take a signal takes it as soon as it is scheduled, far
// sooner than this even on a loaded machine; the grace only decides whether the report has a
// traceback, never the verdict.
inline constexpr std::chrono::seconds SignalGrace{1};

// The status a timeout ends the process with, 1 unless set; call it before the first watched
// test.
void setTimedOutStatus(int status) noexcept;

// Watches the calling thread for `limit` while alive; the line names the test and the limit as
// given (`seconds`). A test that returns past its limit never returns from the destructor: the
// process ends with its timeout.
class TestWatch {
 public:
  TestWatch(std::string_view suiteName, std::string_view testName, std::string_view seconds,
            std::chrono::nanoseconds limit);
  ~TestWatch();
  TestWatch(const TestWatch&) = delete;
  TestWatch& operator=(const TestWatch&) = delete;
};

}  // namespace qor::harness
