// The call-depth stop: a frame pushed at depth CallDepthLimit ends the process with the
// current stack's text and the limit message on stderr, and status 1.
#pragma once

namespace qor::runtime {

// Writes the current frame stack and the call-depth message to stderr, then exits with 1.
[[noreturn]] void callDepthLimitReached();

}  // namespace qor::runtime
