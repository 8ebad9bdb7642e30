// The failed loop guards. Their AssertionDefect's message starts with this file's path as the
// build recorded it; the locations behind it are fixed texts of the guards' assertions.
#include "qor/runtime/loop_guards.hpp"

#include "qor/runtime/detail/defect_messages.hpp"
#include "qor/runtime/detail/sys_fatal.hpp"

namespace qor::runtime {

void raiseSeqLengthChanged() {
  failedAssertImpl(assertionMessage(__FILE__, "(254, 11)", "len(a) == L",
                                    "the length of the seq changed while iterating over it"));
}

void raiseSetLengthChanged() {
  failedAssertImpl(assertionMessage(__FILE__, "(272, 13)", "len(s) == length",
                                    "the length of the HashSet changed while iterating over it"));
}

}  // namespace qor::runtime
