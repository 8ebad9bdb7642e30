// The storage of the harness state: one instance per thread, built on first use.
#include "qor/harness/harness_state.hpp"

namespace qor::harness {

HarnessState& harnessState() noexcept {
  thread_local HarnessState state;
  return state;
}

}  // namespace qor::harness
