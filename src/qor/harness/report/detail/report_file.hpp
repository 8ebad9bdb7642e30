// Writing a report file where it was asked for, and only there. A regular file (or a path that
// does not exist yet) is replaced whole, so that a reader sees the old file or the new one and
// never a part: the text goes to a temporary file in the same directory, renamed over the target.
// A symbolic link is followed to its target, which is replaced in its own directory. A device or
// a FIFO is written directly (/dev/null discards, /dev/full fails), never replaced by a file.
#pragma once

#include <string>
#include <string_view>

namespace qor::harness {

// Where a report to `path` goes, once symbolic links are followed.
struct ReportTarget {
  enum class Kind : unsigned char {
    File,        // a regular file or none: replaced whole
    Stream,      // a device, FIFO or socket: written directly
    Descriptor,  // one of the process's descriptors: written through it
    Error,       // cannot be written; `error` says why
  };
  Kind kind = Kind::Error;
  std::string path;
  std::string error;
  int descriptor = -1;  // of a Descriptor
};

ReportTarget reportTarget(const std::string& path);

// The descriptor that the path names through the system's links to the process's descriptors
// (/dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N,
// /proc/<this process>/fd/N), or -1. Only the spelling counts: whether it is open is the write's.
int namedDescriptor(std::string_view path);

// Whether two report paths lead to one file: one descriptor, one device or FIFO, or one name in
// one directory (which need not exist yet), however each is spelt.
bool sameReportTarget(const std::string& first, const std::string& second);

// Writes content as the whole report at path. Returns "" or why it could not be done ("is a
// directory", or the system's error text); a temporary file is never left behind.
std::string writeReportFile(const std::string& path, std::string_view content);

}  // namespace qor::harness
