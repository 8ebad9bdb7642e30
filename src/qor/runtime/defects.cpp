// The check raisers: called only when a check has failed, they build the message and hand it
// to sysFatal. They keep no frame: the caller's frame is where the check failed.
#include <cstdint>

#include "qor/runtime/defects.hpp"
#include "qor/runtime/detail/defect_messages.hpp"
#include "qor/runtime/detail/sys_fatal.hpp"

namespace qor::runtime {

void raiseIndexError2(std::int64_t index, std::int64_t high) {
  sysFatal<IndexDefect>(indexErrorMessage(index, high));
}

void raiseIndexError4(std::int64_t first, std::int64_t last, std::int64_t length) {
  sysFatal<IndexDefect>(viewErrorMessage(first, last, length));
}

void raiseRangeErrorI(std::int64_t value, std::int64_t low, std::int64_t high) {
  sysFatal<RangeDefect>(rangeErrorMessage(value, low, high));
}

void raiseRangeErrorNoArgs() { sysFatal<RangeDefect>("value out of range"); }

void raiseOverflow() { sysFatal<OverflowDefect>("over- or underflow"); }

void raiseObjectConversionError() { sysFatal<ObjectConversionDefect>("invalid object conversion"); }

void raiseNilDispatch() { sysFatal<NilAccessDefect>("cannot dispatch; dispatcher is nil"); }

}  // namespace qor::runtime
