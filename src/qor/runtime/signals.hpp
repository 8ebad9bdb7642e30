// Fatal-signal reports: the handler writes the interrupted frames' traceback and the signal's
// message line to stderr in one write(2), then dies by the same signal.
#pragma once

#include <string_view>

namespace qor::runtime {

// Installs the handler for SIGINT, SIGSEGV, SIGABRT, SIGFPE and SIGILL and ignores SIGPIPE.
// The handler runs on an alternate signal stack, which is per thread: the calling thread's own
// one is kept when it holds at least 64 KiB, otherwise a static 64 KiB stack is installed for
// it. Call it once at start-up on the main thread, the thread whose stack overflow is
// reported; other threads have no alternate stack unless they set one up. Not signal-safe.
void registerSignalHandler();
// The handler itself; async-signal-safe.
void signalHandler(int sig);
// Installs `handler` for `sig` as the fatal-signal handler is installed: on the alternate stack,
// with every other signal held off while it runs. For a handler that calls
// writeFrameStackReport. Not signal-safe.
void installReportHandler(int sig, void (*handler)(int));
// Writes the calling thread's traceback and then `lastLine` (with its line break) to stderr in
// one write (two for a line longer than half the buffer), as the fatal-signal report does, from the
// same reserved buffer. Async-signal-safe: for a handler that reports where a thread was (a test
// that ran too long, say).
void writeFrameStackReport(std::string_view lastLine) noexcept;

}  // namespace qor::runtime
