// Pipes and pseudo-terminals as pairs of owned descriptors, for tests that point standard output
// at one or the other: the child runner, and the harness's tests of terminal detection.
#pragma once

#include "tests/support/unique_fd.hpp"

namespace qor::testing {

// What is written to writeEnd can be read from readEnd. Both ends close on exec.
struct DescriptorPair {
  UniqueFd readEnd;
  UniqueFd writeEnd;
};

// Throws std::system_error when the system refuses.
DescriptorPair openPipe();

// writeEnd is the terminal side, readEnd the controlling side. Output processing is off, so the
// reader sees "\n" as written rather than "\r\n".
DescriptorPair openTerminal();

}  // namespace qor::testing
