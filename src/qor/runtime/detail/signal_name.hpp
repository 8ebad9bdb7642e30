// The names of signals, from one table, for every text that names how a process ended.
#pragma once

namespace qor::runtime {

// The signal's name as <signal.h> spells it ("SIGSEGV"), or null when the number names no signal
// of the table (a real-time signal, or none at all). Async-signal-safe: reads a constant table.
const char* signalName(int signal) noexcept;

}  // namespace qor::runtime
