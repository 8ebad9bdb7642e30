// The signals of the parent of the tests' processes: Ctrl-C, SIGTERM, SIGHUP and a child's end
// wake its poll loop by a byte on a pipe, which poll sees even when the signal lands just before
// poll is called (a flag alone would be missed then). A child's end wakes the loop even while a
// process the test left behind still holds the test's pipes open. SIGTERM and SIGHUP are taken
// as Ctrl-C is, so that no test's process outlives the parent.
#pragma once

#include <signal.h>

namespace qor::harness {

// While it lives, SIGINT, SIGTERM, SIGHUP and SIGCHLD write to the wake-up pipe; the
// dispositions before come back when it ends, and in every child. One at a time: the handlers
// share one pipe.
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
  // Ctrl-C, SIGTERM or SIGHUP came while this lived.
  static bool interrupted() noexcept;
  // In a forked child: the dispositions before, and no end of the wake-up pipe.
  void restoreInChild() const noexcept;
  // Ends the process: at Ctrl-C by SIGINT as the disposition before this would have; at SIGTERM
  // or SIGHUP with status 1, after the line "Error: the run was ended by SIGTERM" (or SIGHUP)
  // on standard error.
  [[noreturn]] void endByInterrupt() const noexcept;

 private:
  int wakeup_[2] = {-1, -1};
  struct sigaction previousInterrupt_ {};
  struct sigaction previousTerminate_ {};
  struct sigaction previousHangUp_ {};
  struct sigaction previousChildEnd_ {};
};

}  // namespace qor::harness
