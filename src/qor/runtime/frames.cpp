// The thread's frame stack. constinit keeps framePtr free of dynamic initialisation, so every
// access is a plain thread-pointer-relative load or store, with no TLS wrapper call.
#include "qor/runtime/frames.hpp"

namespace qor::runtime {

thread_local constinit Frame* framePtr = nullptr;

}  // namespace qor::runtime
