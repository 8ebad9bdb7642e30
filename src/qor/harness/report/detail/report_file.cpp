// The temporary file is ".qor-<pid>-<n>.tmp" in the target's directory, opened and renamed
// relative to that directory: a short name, so that it never makes a valid path too long, and
// named after the process, so that two runs writing the same report do not write into each
// other's temporary file.
#include "qor/harness/report/detail/report_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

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

std::string writeDescriptor(int descriptor, std::string_view content) {
  return runtime::writeAll(descriptor, content) ? std::string() : systemError(errno);
}

// The components of a path, without the empty and "." ones that name nothing more.
std::vector<std::string_view> componentsOf(std::string_view path) {
  std::vector<std::string_view> components;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view component = path.substr(0, slash);
    if (!component.empty() && component != ".") {
      components.push_back(component);
    }
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return components;
}

// A descriptor's number as the kernel reads it in /proc: decimal digits, no leading zero, no
// more than an int holds; -1 otherwise.
int descriptorNumber(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text.front() == '0')) {
    return -1;
  }
  long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return -1;
    }
    value = value * 10 + (c - '0');
    if (value > INT_MAX) {
      return -1;
    }
  }
  return static_cast<int>(value);
}

// The identity of where a report goes, for telling two paths apart: the file or device, or the
// directory and the name in it of a file that may not exist yet.
struct TargetIdentity {
  bool known = false;
  int descriptor = -1;
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;
  bool operator==(const TargetIdentity&) const = default;
};

TargetIdentity identityOf(const std::string& path) {
  const ReportTarget target = reportTarget(path);
  TargetIdentity identity;
  struct stat status {};
  switch (target.kind) {
    case ReportTarget::Kind::Descriptor:
      identity.known = true;
      identity.descriptor = target.descriptor;
      break;
    case ReportTarget::Kind::Stream:
      identity.known = ::stat(target.path.c_str(), &status) == 0;
      break;
    case ReportTarget::Kind::File:
      identity.known = ::stat(directoryOf(target.path).c_str(), &status) == 0;
      identity.name = baseNameOf(target.path);
      break;
    case ReportTarget::Kind::Error:
      break;
  }
  if (identity.known && target.kind != ReportTarget::Kind::Descriptor) {
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
  }
  return identity;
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

int namedDescriptor(std::string_view path) {
  if (path.empty() || path.front() != '/') {
    return -1;
  }
  const std::vector<std::string_view> parts = componentsOf(path);
  if (parts.size() == 2 && parts[0] == "dev") {
    constexpr std::string_view Standard[] = {"stdin", "stdout", "stderr"};
    for (int descriptor = 0; descriptor < 3; ++descriptor) {
      if (parts[1] == Standard[descriptor]) {
        return descriptor;
      }
    }
    return -1;
  }
  if (parts.size() == 3 && parts[0] == "dev" && parts[1] == "fd") {
    return descriptorNumber(parts[2]);
  }
  if (parts.size() == 4 && parts[0] == "proc" && parts[2] == "fd") {
    const bool thisProcess =
        parts[1] == "self" || parts[1] == "thread-self" || parts[1] == std::to_string(::getpid());
    return thisProcess ? descriptorNumber(parts[3]) : -1;
  }
  return -1;
}

bool sameReportTarget(const std::string& first, const std::string& second) {
  if (first == second) {
    return true;
  }
  const TargetIdentity one = identityOf(first);
  return one.known && one == identityOf(second);
}

ReportTarget reportTarget(const std::string& path) {
  std::string current = path;
  for (int links = 0; links <= MaxLinksFollowed; ++links) {
    // Checked before the link is read: the kernel's link of a descriptor reads as a name that
    // no longer leads to its file, or to none ("pipe:[1234]").
    if (const int descriptor = namedDescriptor(current); descriptor >= 0) {
      return {ReportTarget::Kind::Descriptor, current, {}, descriptor};
    }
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
    case ReportTarget::Kind::Descriptor:
      return writeDescriptor(target.descriptor, content);
    case ReportTarget::Kind::Error:
      break;
  }
  return target.error;
}

}  // namespace qor::harness
