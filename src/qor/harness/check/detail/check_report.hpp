// The library's side of a failed check: the record handed to the run, its operand lines, and what
// an unexpected exception in a raises-check was. The check macros call these only when a check
// has failed.
#pragma once

#include <string>
#include <string_view>
#include <typeinfo>

#include "qor/harness/check/check_failure.hpp"
#include "qor/harness/check/operand_text.hpp"

namespace qor::harness {

// Reports the failed check (run/detail/failure_report.hpp). A fatal check on the test's own
// thread then ends the test; on any other thread it goes on like a QOR_CHK, since unwinding a
// thread that the harness does not own would end the process.
void reportCheckFailure(CheckFailure failure);

// Appends the operand line "<text> was <value>".
template <class T>
void addOperand(CheckFailure& failure, std::string_view text, const T& value) {
  failure.operands.push_back(OperandValue{std::string(text), {}});
  ValueText out(&failure.operands.back().value);
  writeValue(out, value);
}
void addPlainOperand(CheckFailure& failure, std::string_view text, std::string_view value);

// Inside the handler of an exception that a raises-check did not expect: rethrows it when it is
// a QOR_REQUIRE's end of the test, which no check may stop.
void rethrowIfTestAborted();
// Inside that handler: the operand line "<type> was raised: <message>" of the exception.
void addRaisedOperand(CheckFailure& failure);

// A readable name for a C++ type, as the compiler's ABI demangles it.
std::string demangledTypeName(const std::type_info& type);

}  // namespace qor::harness
