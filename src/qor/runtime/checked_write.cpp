// Checked writes: a stream whose error indicator is set raises IOError with the errno text and
// starts clean afterwards; a short write raises IOError too.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "qor/runtime/checked_write.hpp"
#include "qor/runtime/detail/exact_text.hpp"
#include "qor/runtime/exceptions.hpp"
#include "qor/runtime/frames.hpp"

namespace qor::runtime {

using namespace std::string_view_literals;

void raiseEIO(std::string message) {
  QOR_FRAME();
  QOR_AT(raiseExceptionEx(IOError(std::move(message)), "IOError"));
}

void checkErr(std::FILE* stream) {
  QOR_FRAME();
  if (std::ferror(stream) != 0) [[unlikely]] {
    // errno first: building the text may change it.
    const int error = errno;
    std::string message = joinExact("errno: "sv, static_cast<std::int64_t>(error), " `"sv,
                                    std::string_view{std::strerror(error)}, "`"sv);
    std::clearerr(stream);
    QOR_AT(raiseEIO(std::move(message)));
  }
}

std::size_t writeBuffer(std::FILE* stream, const void* bytes, std::size_t length) {
  // fwrite's buffer must not be null, and an empty view may carry a null data pointer.
  const std::size_t written = length == 0 ? 0 : std::fwrite(bytes, 1, length, stream);
  checkErr(stream);
  return written;
}

void write(std::FILE* stream, std::string_view text) {
  if (writeBuffer(stream, text.data(), text.size()) != text.size()) [[unlikely]] {
    raiseEIO("cannot write string to file");
  }
}

bool writeAll(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace qor::runtime
