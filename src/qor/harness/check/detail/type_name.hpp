// Readable names of C++ types, as the compiler's ABI demangles them.
#pragma once

#include <string>
#include <typeinfo>

namespace qor::harness {

std::string demangledTypeName(const std::type_info& type);

}  // namespace qor::harness
