// demangledTypeName through the Itanium ABI's demangler, which GCC and Clang both provide.
#include "qor/harness/check/detail/type_name.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "qor/runtime/frames.hpp"

namespace qor::harness {

std::string demangledTypeName(const std::type_info& type) {
  int status = 0;
  // Given no buffer, the demangler allocates one with malloc, so std::free must release it.
  const std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  // The text is copied before the buffer is freed; if demangling fails, the raw mangled name
  // stands in.
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

std::string_view exceptionTypeName(const runtime::Exception* e) {
  QOR_FRAME();
  if (e == nullptr) {
    return runtime::ForeignExceptionName;
  }
  // Building a string_view from a null pointer is undefined, hence the empty one; otherwise the
  // view borrows the name's characters and must not outlive them.
  return e->name == nullptr ? std::string_view{} : std::string_view{e->name};
}

std::string currentExceptionTypeName() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  return type == nullptr ? std::string() : demangledTypeName(*type);
}

}  // namespace qor::harness
