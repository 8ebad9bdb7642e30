// The temporary file is "<path>.<pid>.<n>.tmp": in the same directory, so that rename(2)
// replaces the target in one step, and named after the process, so that two runs writing the
// same report do not write into each other's temporary file.
#include "qor/harness/report/detail/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qor::harness {

namespace {

bool writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

std::string replaceFileAtomically(const std::string& path, std::string_view content) {
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = path + "." + std::to_string(::getpid()) + "." + std::to_string(attempt) + ".tmp";
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt == 100)) {
      return std::strerror(errno);
    }
  }
  const bool written = writeAll(fd, content);
  int error = errno;
  const bool closed = ::close(fd) == 0;
  if (written && !closed) {
    error = errno;
  }
  if (written && closed && ::rename(temporary.c_str(), path.c_str()) == 0) {
    return {};
  }
  if (written && closed) {
    error = errno;
  }
  ::unlink(temporary.c_str());
  return std::strerror(error);
}

}  // namespace qor::harness
