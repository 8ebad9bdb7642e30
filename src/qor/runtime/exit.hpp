// The program result and the ways the process ends: `quit`, and the end-of-step check that
// reports an exception escaping a start-up step.
#pragma once

#include <cstdint>

namespace qor::runtime {

// The exit status of a normal end; 0 until set. Process-wide; safe from any thread.
std::int64_t programResult() noexcept;
void setProgramResult(std::int64_t code);

// Ends the process at once with code clamped to -128 ... 127.
[[noreturn]] void quit(std::int64_t code);

// std::exit(status), noted as one of the runtime's own ends (quit, the unhandled-exception
// report, the call-depth stop, the out-of-memory stop), so that an exit handler of the program
// can tell them from a call of exit that the runtime did not make.
[[noreturn]] void exitByRuntime(int status);
// Whether the process is ending through exitByRuntime. Async-signal-safe.
bool endingByRuntime() noexcept;

// Called at the end of a start-up step, inside the handler of whatever escaped it: reports the
// exception being handled on stderr and exits with 1. Does nothing when none is being handled.
void checkErrorState();

// Runs one start-up step; an exception escaping it ends the process through checkErrorState.
template <class Step>
void runModuleStep(Step&& step) {
  try {
    step();
  } catch (...) {
    checkErrorState();
  }
}

}  // namespace qor::runtime
