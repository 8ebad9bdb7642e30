// The out-of-memory stop: every allocation goes through operator new, and a refused one ends
// the process with "out of memory" on stderr and status 1, without an exception.
#pragma once

namespace qor::runtime {

[[noreturn]] void raiseOutOfMem() noexcept;

}  // namespace qor::runtime
