// The library's side of a failed check: the record built one operand at a time, then handed to
// the run protocol's report; and what an unexpected exception in QOR_CHK_RAISES was.
#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

#include "qor/harness/check/detail/check_report.hpp"

#include "qor/harness/check/check.hpp"
#include "qor/harness/run/run_protocol.hpp"
#include "qor/harness/check/detail/test_abort.hpp"
#include "qor/runtime/exceptions.hpp"
#include "qor/text/digitsutils.hpp"

namespace qor::harness {

namespace {

// The check being reported on this thread, between beginCheckFailure and endCheckFailure.
CheckFailure& pendingCheck() {
  thread_local CheckFailure pending;
  return pending;
}

std::string messageOf(const CheckFailureSite& site) {
  if (!site.message.empty()) {
    return std::string(site.message);
  }
  std::string message(site.file);
  message += '(';
  text::addInt(message, site.line);
  message += ", ";
  text::addInt(message, site.column);
  message += "): Check failed: ";
  message += site.expression;
  return message;
}

// A readable name for a C++ type, as the compiler's ABI demangles it.
std::string demangled(const char* mangled) {
  int status = 0;
  const std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

}  // namespace

void beginCheckFailure(const CheckFailureSite& site) {
  CheckFailure& pending = pendingCheck();
  pending = CheckFailure{};
  pending.file = site.file;
  pending.line = site.line;
  pending.column = site.column;
  pending.expression = site.expression;
  pending.message = messageOf(site);
  pending.fatal = site.fatal;
}

ValueText addOperand(std::string_view text) {
  CheckFailure& pending = pendingCheck();
  pending.operands.push_back(OperandValue{std::string(text), {}});
  return ValueText(&pending.operands.back().value);
}

void endCheckFailure() { reportCheckFailure(std::exchange(pendingCheck(), CheckFailure{})); }

void rethrowIfTestAborted() {
  try {
    throw;
  } catch (const TestAborted&) {
    throw;
  } catch (...) {
    // Any other exception is the check's to report.
  }
}

void addUnexpectedExceptionOperand() {
  std::string typeName;
  const std::string message = runtime::getCurrentExceptionMsg();
  try {
    throw;
  } catch (const runtime::Exception& e) {
    typeName = e.name == nullptr ? "" : e.name;
  } catch (const std::exception& e) {
    typeName = demangled(typeid(e).name());
  } catch (...) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    typeName = type == nullptr ? "<foreign exception>" : demangled(type->name());
  }
  ValueText out = addOperand(typeName);
  out.plain("raised");
  if (!message.empty()) {
    out.plain(": ");
    out.plain(message);
  }
}

}  // namespace qor::harness
