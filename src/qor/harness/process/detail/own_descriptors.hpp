// The harness's own descriptors in a process whose tests open and close theirs: a test that
// closes every descriptor from 3 up, or opens a file under a number the harness held, must never
// have the harness read from or write to its file. So the harness keeps its descriptors far above
// the numbers a program takes first, and checks before each use that a descriptor still names
// what it opened.
#pragma once

#include <sys/types.h>

namespace qor::harness {

// The descriptor moved to a number far above those a program opens one after the other (closed
// under its old number), or left where it is when that fails; close-on-exec either way.
int movedHighDescriptor(int fd) noexcept;

// What a descriptor names, as fstat tells it (two open files never share one); all zero when it
// names nothing. And whether it still names that.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
FileIdentity identityOf(int fd) noexcept;
bool stillNames(int fd, FileIdentity identity) noexcept;

}  // namespace qor::harness
