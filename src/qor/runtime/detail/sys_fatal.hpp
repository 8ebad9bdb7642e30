// Raising a defect: sysFatal makes the exception of its type and raises it, and a failed
// runtime assertion goes failedAssertImpl -> raiseAssert -> sysFatal<AssertionDefect>. Each
// keeps a frame of its own, so tracebacks end with their names.
#pragma once

#include <string_view>

namespace qor::runtime {

// Makes a defect of type D (one of the runtime's defects) with the message and raises it.
template <class D>
[[noreturn]] void sysFatal(std::string_view message);

[[noreturn]] void failedAssertImpl(std::string_view message);
[[noreturn]] void raiseAssert(std::string_view message);

}  // namespace qor::runtime
