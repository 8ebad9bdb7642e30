// Fatal-signal reports: the handler writes the interrupted frames' traceback and the signal's
// message line to stderr in one write(2), then dies by the same signal.
#pragma once

namespace qor::runtime {

// Installs the handler for SIGINT, SIGSEGV, SIGABRT, SIGFPE and SIGILL and ignores SIGPIPE.
// Not signal-safe; called once at start-up.
void registerSignalHandler();
// Signal-safe.
void signalHandler(int sig);

}  // namespace qor::runtime
