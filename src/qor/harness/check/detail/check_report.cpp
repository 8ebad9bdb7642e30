// reportCheckFailure and the texts of an unexpected exception in a raises-check.
#include "qor/harness/check/detail/check_report.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>
#include <utility>

#include "qor/harness/check/detail/test_abort.hpp"
#include "qor/harness/run/detail/failure_report.hpp"
#include "qor/harness/run/run_protocol.hpp"
#include "qor/runtime/exceptions.hpp"

namespace qor::harness {

// Part of the check that called it: no frame of its own, the check marked its line already.
void reportCheckFailure(CheckFailure failure) {
  const bool fatal = failure.fatal;
  Failure report;
  report.check = std::move(failure);
  reportFailure(std::move(report));
  if (fatal && onRunningTestsThread()) {
    throw TestAborted{};
  }
}

void addPlainOperand(CheckFailure& failure, std::string_view text, std::string_view value) {
  failure.operands.push_back(OperandValue{std::string(text), std::string(value)});
}

void rethrowIfTestAborted() {
  try {
    throw;
  } catch (const TestAborted&) {
    throw;
  } catch (...) {
    // Any other exception is the check's to report.
  }
}

std::string demangledTypeName(const std::type_info& type) {
  int status = 0;
  const std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

void addRaisedOperand(CheckFailure& failure) {
  std::string typeName;
  std::string message = runtime::getCurrentExceptionMsg();
  try {
    throw;
  } catch (const runtime::Exception& e) {
    typeName = exceptionTypeName(&e);
  } catch (const std::exception& e) {
    typeName = demangledTypeName(typeid(e));
  } catch (...) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    typeName = type == nullptr ? exceptionTypeName(nullptr) : demangledTypeName(*type);
  }
  std::string value = "raised";
  if (!message.empty()) {
    value += ": ";
    value += message;
  }
  addPlainOperand(failure, typeName, value);
}

}  // namespace qor::harness
