// The call-depth stop: a frame pushed at depth CallDepthLimit ends the process with the
// current stack's text and the limit message on stderr, and status 1.
#include <cstdint>
#include <string_view>

#include "qor/runtime/detail/call_depth.hpp"

#include "qor/runtime/detail/exact_text.hpp"
#include "qor/runtime/error_report.hpp"
#include "qor/runtime/exit.hpp"
#include "qor/runtime/frames.hpp"

namespace qor::runtime {

using namespace std::string_view_literals;

void callDepthLimitReached() {
  writeStackTrace();
  showErrorMessage2(joinExact(
      "Error: call depth limit reached in a debug build ("sv,
      static_cast<std::int64_t>(CallDepthLimit),
      " function calls). You can change it with -d:qorCallDepthLimit=<int> but really try to "
      "avoid deep recursions instead.\n"sv));
  exitByRuntime(1);
}

}  // namespace qor::runtime
