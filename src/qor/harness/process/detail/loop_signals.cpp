// The handlers only set a flag and write one byte, as a signal handler may.
#include "qor/harness/process/detail/loop_signals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "qor/runtime/checked_write.hpp"
#include "qor/runtime/exceptions.hpp"

namespace qor::harness {

namespace {

// Read by the handlers.
volatile sig_atomic_t wakeupWriteEnd = -1;
// The interrupting signal that came first; 0 before.
volatile sig_atomic_t interruptCame = 0;

void wake() noexcept {
  const int savedErrno = errno;
  const char byte = 0;
  // A full pipe already holds a wake-up.
  [[maybe_unused]] const ssize_t written = ::write(wakeupWriteEnd, &byte, 1);
  errno = savedErrno;
}

void onInterrupt(int signal) {
  if (interruptCame == 0) {
    interruptCame = signal;
  }
  wake();
}

void onChildEnd(int /*signal*/) { wake(); }

void setHandler(int signal, void (*handler)(int), int flags, struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  // Restarted: a report the parent is writing must not fail because a child ended.
  action.sa_flags = SA_RESTART | flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, previous);
}

}  // namespace

LoopSignals::LoopSignals() {
  if (::pipe2(wakeup_, O_CLOEXEC | O_NONBLOCK) != 0) {
    runtime::raiseExceptionEx(runtime::IOError("cannot start a test's process: no pipe"),
                              "IOError");
  }
  interruptCame = 0;
  wakeupWriteEnd = wakeup_[1];
  setHandler(SIGINT, onInterrupt, 0, &previousInterrupt_);
  setHandler(SIGTERM, onInterrupt, 0, &previousTerminate_);
  setHandler(SIGHUP, onInterrupt, 0, &previousHangUp_);
  // A child that stops wakes the loop too: a stopped test's process is ended.
  setHandler(SIGCHLD, onChildEnd, 0, &previousChildEnd_);
}

LoopSignals::~LoopSignals() {
  sigaction(SIGINT, &previousInterrupt_, nullptr);
  sigaction(SIGTERM, &previousTerminate_, nullptr);
  sigaction(SIGHUP, &previousHangUp_, nullptr);
  sigaction(SIGCHLD, &previousChildEnd_, nullptr);
  wakeupWriteEnd = -1;
  ::close(wakeup_[0]);
  ::close(wakeup_[1]);
}

void LoopSignals::clearWakeups() const noexcept {
  char bytes[64];
  while (::read(wakeup_[0], bytes, sizeof bytes) > 0) {
  }
}

bool LoopSignals::interrupted() noexcept { return interruptCame != 0; }

void LoopSignals::restoreInChild() const noexcept {
  sigaction(SIGINT, &previousInterrupt_, nullptr);
  sigaction(SIGTERM, &previousTerminate_, nullptr);
  sigaction(SIGHUP, &previousHangUp_, nullptr);
  sigaction(SIGCHLD, &previousChildEnd_, nullptr);
  ::close(wakeup_[0]);
  ::close(wakeup_[1]);
}

void LoopSignals::endByInterrupt() const noexcept {
  if (interruptCame == SIGTERM || interruptCame == SIGHUP) {
    runtime::writeAll(STDERR_FILENO, interruptCame == SIGTERM
                                         ? "Error: the run was ended by SIGTERM\n"
                                         : "Error: the run was ended by SIGHUP\n");
    _exit(1);
  }
  sigaction(SIGINT, &previousInterrupt_, nullptr);
  raise(SIGINT);
  _exit(130);
}

}  // namespace qor::harness
