// Readable names of C++ types, as the compiler's ABI demangles them.
#pragma once

#include <string>
#include <string_view>
#include <typeinfo>

#include "qor/runtime/exceptions.hpp"

#include "qor/runtime/detail/system_macros_push.hpp"

namespace qor::harness {

std::string demangledTypeName(const std::type_info& type);

// The demangled dynamic type of the exception being handled; empty when none is or its type is
// unknown (an exception from another language).
std::string currentExceptionTypeName();

// The type name recorded in the exception when it was raised; "<foreign exception>" for none.
std::string_view exceptionTypeName(const runtime::Exception* e);

}  // namespace qor::harness

#include "qor/runtime/detail/system_macros_pop.hpp"
