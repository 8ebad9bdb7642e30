// The runtime's loop guards: a loop over a sequence or a walk over a set must not see the
// length change under it. The checks are inline; a failure raises an AssertionDefect whose
// message names this module's source file.
#pragma once

#include <cstddef>

namespace qor::runtime {

// The failed loop guards below; their AssertionDefect names the runtime file holding them.
[[noreturn]] void raiseSeqLengthChanged();
[[noreturn]] void raiseSetLengthChanged();

// The guard of a loop over a sequence: its length must not change while the loop runs.
inline void assertSeqLengthUnchanged(std::size_t lengthAtStart, std::size_t lengthNow) {
  if (lengthNow != lengthAtStart) [[unlikely]] {
    raiseSeqLengthChanged();
  }
}
// The guard of a walk over a hash set, likewise.
inline void assertSetLengthUnchanged(std::size_t lengthAtStart, std::size_t lengthNow) {
  if (lengthNow != lengthAtStart) [[unlikely]] {
    raiseSetLengthChanged();
  }
}

}  // namespace qor::runtime
