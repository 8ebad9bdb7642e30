// Raising a defect: sysFatal makes the exception of its type and raises it, keeping a frame of
// its own, as do the two steps of a failed assertion, so tracebacks end with their names.
#include <string>
#include <string_view>

#include "qor/runtime/detail/sys_fatal.hpp"

#include "qor/runtime/exceptions.hpp"
#include "qor/runtime/frames.hpp"

namespace qor::runtime {

namespace {

template <class D>
inline constexpr const char* defectName = nullptr;
template <>
inline constexpr const char* defectName<AssertionDefect> = "AssertionDefect";
template <>
inline constexpr const char* defectName<IndexDefect> = "IndexDefect";
template <>
inline constexpr const char* defectName<RangeDefect> = "RangeDefect";
template <>
inline constexpr const char* defectName<OverflowDefect> = "OverflowDefect";
template <>
inline constexpr const char* defectName<NilAccessDefect> = "NilAccessDefect";
template <>
inline constexpr const char* defectName<ObjectConversionDefect> = "ObjectConversionDefect";

}  // namespace

template <class D>
void sysFatal(std::string_view message) {
  static_assert(defectName<D> != nullptr, "sysFatal is made only for the runtime's defects");
  QOR_FRAME();
  QOR_AT(raiseExceptionEx(D(std::string(message)), defectName<D>));
}

template void sysFatal<AssertionDefect>(std::string_view);
template void sysFatal<IndexDefect>(std::string_view);
template void sysFatal<RangeDefect>(std::string_view);
template void sysFatal<OverflowDefect>(std::string_view);
template void sysFatal<NilAccessDefect>(std::string_view);
template void sysFatal<ObjectConversionDefect>(std::string_view);

void raiseAssert(std::string_view message) {
  QOR_FRAME();
  QOR_AT(sysFatal<AssertionDefect>(message));
}

void failedAssertImpl(std::string_view message) {
  QOR_FRAME();
  QOR_AT(raiseAssert(message));
}

}  // namespace qor::runtime
