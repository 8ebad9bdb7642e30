// The exception being handled, as the harness records it: by a test that it failed, by a check
// that did not want it, by a death check's child that the statement raised it.
#pragma once

#include <string_view>

#include "qor/harness/report/output_formatter.hpp"

namespace qor::harness {

// Within a handler only; safe from any thread, since it reads only the calling thread's exception.
// The system's own exception under the name it was raised with, with its trace and traceback
// text; any other under "<foreign exception>", marked foreign. Either way its message (a foreign
// std::exception's what()) and its demangled C++ type, when known.
CapturedException captureCurrentException();

// The name a check shows for a captured exception: the system's own by the name it was raised
// with, a foreign one by its C++ type when known.
std::string_view shownTypeName(const CapturedException& captured) noexcept;

}  // namespace qor::harness
