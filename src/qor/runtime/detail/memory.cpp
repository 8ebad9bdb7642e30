// The out-of-memory stop. It runs when an allocation has just been refused, so it allocates
// nothing: the message goes out through write(2), not through a stream or a string.
#include <unistd.h>

#include <atomic>
#include <string_view>

#include "qor/runtime/detail/memory.hpp"

#include "qor/runtime/exit.hpp"

namespace qor::runtime {

void raiseOutOfMem() noexcept {
  static std::atomic<bool> stopping{false};
  // std::exit runs static destructors and atexit work, which may allocate and fail again:
  // a second refusal ends the process at once, without a second message.
  if (stopping.exchange(true)) {
    _exit(1);
  }
  constexpr std::string_view Message = "out of memory\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, Message.data(), Message.size());
  // std::exit rather than _exit: it flushes stdout, so a report already buffered there is not
  // lost; flushing a stream whose buffer exists allocates nothing.
  exitByRuntime(1);
}

}  // namespace qor::runtime
