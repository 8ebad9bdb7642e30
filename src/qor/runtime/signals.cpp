// Fatal-signal reports. Contract: nothing here allocates, locks or touches stdio once a signal
// may arrive; every function but registerSignalHandler is async-signal-safe. The report is
// built in a static buffer reserved at load time, by the traceback line formatter that
// allocates nothing, and leaves in one write(2); the handler then restores the default action
// and raises the signal again, so the process dies by that signal.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "qor/runtime/checked_write.hpp"
#include "qor/runtime/detail/trace_lines.hpp"
#include "qor/runtime/frames.hpp"
#include "qor/runtime/signals.hpp"

namespace qor::runtime {

namespace {

// Room for a full traceback of long paths: the heading, TracebackSlots lines of up to
// MaxLineLength characters, and the longest message line. A longer text is cut off, never
// overrun.
constexpr std::size_t MaxLineLength = 1024;
constexpr std::size_t SignalReportCapacity = 128 + TracebackSlots * MaxLineLength;
char reportBuffer[SignalReportCapacity];

// The handler runs on an alternate stack, so a SIGSEGV from a stack overflow is still
// reported. The report's deepest call chain needs well under this much.
constexpr std::size_t AlternateStackSize = 64 * 1024;
alignas(16) char alternateStack[AlternateStackSize];

// Gives the calling thread an alternate signal stack: one the program already set up is kept
// when it holds at least AlternateStackSize bytes (the program may rely on it, and a thread
// has only one), otherwise ours replaces it.
void ensureAlternateStack() noexcept {
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0 &&
      current.ss_size >= AlternateStackSize) {
    return;
  }
  stack_t ours{};
  ours.ss_sp = alternateStack;
  ours.ss_size = AlternateStackSize;
  sigaltstack(&ours, nullptr);
}

constexpr int HandledSignals[] = {SIGINT, SIGSEGV, SIGABRT, SIGFPE, SIGILL};

std::string_view messageLine(int sig) noexcept {
  switch (sig) {
    case SIGINT:
      return "SIGINT: Interrupted by Ctrl-C.\n";
    case SIGSEGV:
      return "SIGSEGV: Illegal storage access. (Attempt to read from nil?)\n";
    case SIGABRT:
      return "SIGABRT: Abnormal termination.\n";
    case SIGFPE:
      return "SIGFPE: Arithmetic error.\n";
    case SIGILL:
      return "SIGILL: Illegal operation.\n";
    default:
      return {};
  }
}

void setDisposition(int sig, void (*handler)(int), int flags) noexcept {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  // Every other signal waits until the report is out: the reports share one buffer, and a
  // second report would overwrite the first mid-write.
  sigfillset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

}  // namespace

// Not signal-safe; called once at start-up.
void registerSignalHandler() {
  ensureAlternateStack();
  for (const int sig : HandledSignals) {
    setDisposition(sig, signalHandler, SA_ONSTACK);
  }
  setDisposition(SIGPIPE, SIG_IGN, 0);
}

void installReportHandler(int sig, void (*handler)(int)) {
  setDisposition(sig, handler, SA_ONSTACK);
}

void writeFrameStackReport(std::string_view lastLine) noexcept {
  // A line longer than the buffer's reserve follows the traceback in a write of its own, whole.
  const bool joined = lastLine.size() <= SignalReportCapacity / 2;
  FixedText text{reportBuffer, SignalReportCapacity - (joined ? lastLine.size() : 0)};
  appendFrameStack(text, framePtr);
  if (!joined) {
    writeAll(STDERR_FILENO, std::string_view{reportBuffer, text.size()});
    writeAll(STDERR_FILENO, lastLine);
    return;
  }
  std::memcpy(reportBuffer + text.size(), lastLine.data(), lastLine.size());
  // One write(2) in the normal case; a short or interrupted write is finished.
  writeAll(STDERR_FILENO, std::string_view{reportBuffer, text.size() + lastLine.size()});
}

void signalHandler(int sig) {
  const int savedErrno = errno;
  writeFrameStackReport(messageLine(sig));
  setDisposition(sig, SIG_DFL, 0);
  raise(sig);
  errno = savedErrno;
}

}  // namespace qor::runtime
