// The watchdog and its signal handler. The handler touches only the line prepared before the
// watch was armed and the frame stack, and ends with _exit: it allocates, locks and flushes
// nothing.
#include "qor/harness/run/detail/test_watch.hpp"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "qor/harness/run/detail/test_error_line.hpp"
#include "qor/runtime/signals.hpp"

namespace qor::harness {

namespace {

constexpr int TimeoutSignal = SIGALRM;

// Written before a watch is armed, read by the handler.
char timeoutLine[1024];
std::size_t timeoutLineLength = 0;
volatile sig_atomic_t timeoutStatus = 1;

void onTimeout(int /*signal*/) {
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
    const std::lock_guard lock(mutex_);
    armed_ = false;
    changed_.notify_one();
  }

 private:
  void watch() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!armed_) {
        changed_.wait(lock);
      } else if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout && armed_ &&
                 std::chrono::steady_clock::now() >= deadline_) {
        armed_ = false;
        pthread_kill(target_, TimeoutSignal);
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false;
  bool armed_ = false;
  pthread_t target_{};
  std::chrono::steady_clock::time_point deadline_;
};

Watchdog& watchdog() {
  // Never destroyed: the detached thread waits on it until the process ends.
  static Watchdog* const instance = new Watchdog;
  return *instance;
}

}  // namespace

void installTimeoutHandler(int status) {
  timeoutStatus = status;
  // On the alternate stack, like the fatal-signal report: a test stuck in a deep recursion still
  // gets its report.
  runtime::installReportHandler(TimeoutSignal, onTimeout);
}

TestWatch::TestWatch(std::string_view suiteName, std::string_view testName,
                     std::string_view seconds, std::chrono::nanoseconds limit) {
  std::string line = testErrorLineStart(suiteName, testName);
  line += " timed out after ";
  line += seconds;
  line += " s\n";
  timeoutLineLength = std::min(line.size(), sizeof timeoutLine);
  std::memcpy(timeoutLine, line.data(), timeoutLineLength);
  watchdog().arm(pthread_self(), std::chrono::steady_clock::now() + limit);
}

TestWatch::~TestWatch() { watchdog().disarm(); }

}  // namespace qor::harness
