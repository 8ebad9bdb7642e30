// The temporary file is ".qor-<pid>-<n>.tmp" in the target's directory, opened and renamed
// relative to that directory: a short name, so that it never makes a valid path too long, and
// named after the process, so that two runs writing the same report do not write into each
// other's temporary file.
#include "qor/harness/report/detail/report_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "qor/runtime/checked_write.hpp"

namespace qor::harness {

namespace {

// As the kernel allows for a path resolution (MAXSYMLINKS).
constexpr int MaxLinksFollowed = 40;
constexpr std::string_view IsADirectory = "is a directory";

std::string systemError(int error) { return std::strerror(error); }

// The directory part of a path ("." when it has none) and its last component.
std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}
std::string baseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string readLink(const std::string& path) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) {
      return {};
    }
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

std::string writeStream(const std::string& path, std::string_view content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    return systemError(errno);
  }
  const bool written = runtime::writeAll(fd, content);
  const int error = errno;
  const bool closed = ::close(fd) == 0;
  if (!written) {
    return systemError(error);
  }
  return closed ? std::string() : systemError(errno);
}

std::string replaceFile(const std::string& path, std::string_view content) {
  const std::string directory = directoryOf(path);
  const std::string name = baseNameOf(path);
  const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) {
    return systemError(errno);
  }
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = ".qor-" + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
    fd = ::openat(dirFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt == 100)) {
      const int error = errno;
      ::close(dirFd);
      return systemError(error);
    }
  }
  int error = 0;
  if (!runtime::writeAll(fd, content)) {
    error = errno;
  }
  if (::close(fd) != 0 && error == 0) {
    error = errno;
  }
  if (error == 0 && ::renameat(dirFd, temporary.c_str(), dirFd, name.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::unlinkat(dirFd, temporary.c_str(), 0);
  }
  ::close(dirFd);
  if (error == EISDIR) {
    return std::string(IsADirectory);
  }
  return error == 0 ? std::string() : systemError(error);
}

}  // namespace

ReportTarget reportTarget(const std::string& path) {
  std::string current = path;
  for (int links = 0; links <= MaxLinksFollowed; ++links) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0) {
      if (errno == ENOENT) {
        return {ReportTarget::Kind::File, current, {}};
      }
      return {ReportTarget::Kind::Error, current, systemError(errno)};
    }
    if (S_ISREG(status.st_mode)) {
      return {ReportTarget::Kind::File, current, {}};
    }
    if (S_ISDIR(status.st_mode)) {
      return {ReportTarget::Kind::Error, current, std::string(IsADirectory)};
    }
    if (!S_ISLNK(status.st_mode)) {
      return {ReportTarget::Kind::Stream, current, {}};
    }
    std::string target = readLink(current);
    if (target.empty()) {
      return {ReportTarget::Kind::Error, current, systemError(errno)};
    }
    current = target.front() == '/' ? target : directoryOf(current) + "/" + target;
  }
  return {ReportTarget::Kind::Error, path, systemError(ELOOP)};
}

std::string writeReportFile(const std::string& path, std::string_view content) {
  const ReportTarget target = reportTarget(path);
  switch (target.kind) {
    case ReportTarget::Kind::File:
      return replaceFile(target.path, content);
    case ReportTarget::Kind::Stream:
      return writeStream(target.path, content);
    case ReportTarget::Kind::Error:
      break;
  }
  return target.error;
}

}  // namespace qor::harness
