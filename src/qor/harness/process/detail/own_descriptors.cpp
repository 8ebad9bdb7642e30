// Moving a descriptor high and telling what it names, through fcntl and fstat only.
#include "qor/harness/process/detail/own_descriptors.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace qor::harness {

int movedHighDescriptor(int fd) noexcept {
  // Below 1024, where select() still reaches, and far above the numbers a program takes first.
  rlimit limit{};
  const rlim_t soft = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
  const rlim_t floor = soft < 128 ? 3 : std::min<rlim_t>(soft, 1024) - 64;
  const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, static_cast<int>(floor));
  if (high < 0) {
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
  }
  ::close(fd);
  return high;
}

FileIdentity identityOf(int fd) noexcept {
  struct stat status {};
  if (fd < 0 || ::fstat(fd, &status) != 0) {
    return {};
  }
  return {status.st_dev, status.st_ino};
}

bool stillNames(int fd, FileIdentity identity) noexcept {
  return identity != FileIdentity{} && identityOf(fd) == identity;
}

}  // namespace qor::harness
