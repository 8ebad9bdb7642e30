// The signals of an isolated run's parent: Ctrl-C and a child's end wake its poll loop by a
// byte on a pipe, which poll sees even when the signal lands just before poll is called (a flag
// alone would be missed then). A child's end wakes the loop even while a process the test left
// behind still holds the test's pipes open.
#pragma once

#include <signal.h>

namespace qor::harness {

// While it lives, SIGINT and SIGCHLD write to the wake-up pipe; the dispositions before come
// back when it ends, and in every child. One at a time: the handlers share one pipe.
class LoopSignals {
 public:
  LoopSignals();
  ~LoopSignals();
  LoopSignals(const LoopSignals&) = delete;
  LoopSignals& operator=(const LoopSignals&) = delete;

  // Readable after a signal came.
  int wakeupFd() const noexcept { return wakeup_[0]; }
  // Reads the wake-ups that came, so that the next poll waits again.
  void clearWakeups() const noexcept;
  // Ctrl-C came while this lived.
  static bool interrupted() noexcept;
  // In a forked child: the dispositions before, and no end of the wake-up pipe.
  void restoreInChild() const noexcept;
  // Ends the process by SIGINT as the disposition before this would have.
  [[noreturn]] void endByInterrupt() const noexcept;

 private:
  int wakeup_[2] = {-1, -1};
  struct sigaction previousInterrupt_ {};
  struct sigaction previousChildEnd_ {};
};

}  // namespace qor::harness
