// Telling the system's own exception from a foreign one by catching it again.
#include "qor/harness/check/detail/current_exception.hpp"

#include "qor/harness/check/detail/type_name.hpp"
#include "qor/runtime/exceptions.hpp"
#include "qor/runtime/trace_text.hpp"

namespace qor::harness {

CapturedException captureCurrentException() {
  CapturedException captured;
  captured.message = runtime::getCurrentExceptionMsg();
  captured.dynamicType = currentExceptionTypeName();
  try {
    // With no exception being handled, this bare rethrow would call std::terminate, which the
    // catch-all below cannot stop.
    throw;
  } catch (const runtime::Exception& e) {
    captured.typeName = exceptionTypeName(&e);
    captured.trace = e.trace;
    captured.stackTrace = runtime::getStackTrace(&e);
  } catch (...) {
    captured.typeName = exceptionTypeName(nullptr);
    captured.foreign = true;
  }
  return captured;
}

// The result is a view, not a copy, so `captured` must outlive its use. A foreign exception whose
// C++ type is unknown falls back to `typeName`, so the name is still the foreign placeholder.
std::string_view shownTypeName(const CapturedException& captured) noexcept {
  return captured.foreign && !captured.dynamicType.empty() ? captured.dynamicType
                                                           : captured.typeName;
}

}  // namespace qor::harness
