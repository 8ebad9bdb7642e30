// Readable names of C++ types, as the compiler's ABI demangles them.
#pragma once

#include <string>
#include <typeinfo>

namespace qor::harness {

std::string demangledTypeName(const std::type_info& type);

// The demangled dynamic type of the exception being handled; empty when none is or its type is
// unknown (an exception from another language).
std::string currentExceptionTypeName();

}  // namespace qor::harness
