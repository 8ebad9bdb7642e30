// The watchdog and its signal handler. The handler touches only the line prepared before the
// watch was armed, the frame stack and a lock-free flag, and ends with _exit: it allocates, locks
// and flushes nothing. The watchdog's own report, made while other threads may hold any lock,
// keeps to the same: the prepared line, write(2) and _exit.
#include "qor/harness/process/detail/test_watch.hpp"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "qor/harness/process/detail/test_error_line.hpp"
#include "qor/runtime/checked_write.hpp"
#include "qor/runtime/signals.hpp"

namespace qor::harness {

namespace {

constexpr int TimeoutSignal = SIGALRM;

// Written before a watch is armed, read by the handler and the watchdog: the line in a buffer
// that grows (never in the handler) to hold the longest one so far, whatever the test's name.
std::string& preparedLine() {
  // Never destroyed: a handler may read it while the process ends.
  static auto* const line = new std::string;
  return *line;
}
const char* timeoutLine = nullptr;
std::size_t timeoutLineLength = 0;
volatile sig_atomic_t timeoutStatus = 1;

// Taken by whichever reports the timeout first, the handler or the watchdog: one report, and
// the other waits for the end the reporter makes.
std::atomic<bool> reportTaken{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler tests it");

// Signal-safe; waits for the process to end.
[[noreturn]] void waitForTheEnd() noexcept {
  for (;;) {
    pause();
  }
}

void onTimeout(int /*signal*/) {
  if (reportTaken.exchange(true)) {
    waitForTheEnd();
  }
  runtime::writeFrameStackReport(std::string_view(timeoutLine, timeoutLineLength));
  _exit(timeoutStatus);
}

// One watch at a time: tests run one after the other in a process.
class Watchdog {
 public:
  void arm(pthread_t target, std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    if (!started_) {
      started_ = true;
      std::thread([this] { watch(); }).detach();
    }
    target_ = target;
    deadline_ = deadline;
    armed_ = true;
    changed_.notify_one();
  }
  void disarm() {
    std::unique_lock lock(mutex_);
    if (fired_) {
      // The test came back after its limit: too late to pass. The watchdog reports it now.
      testReturned_ = true;
      changed_.notify_one();
      lock.unlock();
      waitForTheEnd();
    }
    armed_ = false;
    changed_.notify_one();
    // The clock at the test's end judges it, not whether the watchdog woke in time: a test that
    // returns past its limit before the watchdog fired is as late as one it caught.
    if (std::chrono::steady_clock::now() >= deadline_) {
      lock.unlock();
      reportLateReturn();
    }
  }

 private:
  void watch() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!armed_) {
        changed_.wait(lock);
      } else if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout && armed_ &&
                 std::chrono::steady_clock::now() >= deadline_) {
        fire(lock);
      }
    }
  }

  [[noreturn]] void fire(std::unique_lock<std::mutex>& lock) {
    fired_ = true;
    // Whatever the test did with the signal's disposition, the harness's handler takes it now;
    // the process ends either way, so the test's own disposition is not needed any more.
    runtime::installReportHandler(TimeoutSignal, onTimeout);
    pthread_kill(target_, TimeoutSignal);
    // A thread that blocks the signal never takes it.
    changed_.wait_for(lock, SignalGrace, [this] { return testReturned_; });
    lock.unlock();
    reportLateReturn();
  }

  // The line without a traceback: the test's thread is not where the time ran out any more, or
  // cannot be reached.
  [[noreturn]] static void reportLateReturn() noexcept {
    if (!reportTaken.exchange(true)) {
      runtime::writeAll(STDERR_FILENO, std::string_view(timeoutLine, timeoutLineLength));
      _exit(timeoutStatus);
    }
    waitForTheEnd();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false;
  bool armed_ = false;
  bool fired_ = false;
  bool testReturned_ = false;
  pthread_t target_{};
  std::chrono::steady_clock::time_point deadline_;
};

Watchdog& watchdog() {
  // Never destroyed: the detached thread waits on it until the process ends.
  static Watchdog* const instance = new Watchdog;
  return *instance;
}

}  // namespace

void setTimedOutStatus(int status) noexcept { timeoutStatus = status; }

TestWatch::TestWatch(std::string_view suiteName, std::string_view testName,
                     std::string_view seconds, std::chrono::nanoseconds limit) {
  std::string line = testErrorLineStart(suiteName, testName);
  line += " timed out after ";
  line += seconds;
  line += " s\n";
  // No watch is armed here, so no handler reads the line while it changes.
  std::string& prepared = preparedLine();
  prepared = std::move(line);
  timeoutLine = prepared.data();
  timeoutLineLength = prepared.size();
  watchdog().arm(pthread_self(), std::chrono::steady_clock::now() + limit);
}

TestWatch::~TestWatch() { watchdog().disarm(); }

}  // namespace qor::harness
