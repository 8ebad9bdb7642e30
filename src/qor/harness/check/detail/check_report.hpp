// The library's side of a failed check: the record built one operand at a time, then handed
// to the run protocol's report; and what an unexpected exception in QOR_CHK_RAISES was. The
// check macros call these only when a check has failed.
#pragma once

#include <cstdint>
#include <string_view>

#include "qor/harness/check/operand_text.hpp"

namespace qor::harness {

// Where a failed check stands and what it says; `message` is the prebuilt first line, or empty
// when the report must build it from the other fields.
struct CheckFailureSite {
  std::string_view file;
  std::int64_t line;
  std::int64_t column;
  std::string_view expression;
  std::string_view message;
  bool fatal;
};

// A failed check is reported in three steps: begin, one operand line at a time (the returned
// ValueText writes the value), end. The end reports the failure; for a fatal check it then
// ends the running test.
void beginCheckFailure(const CheckFailureSite& site);
ValueText addOperand(std::string_view text);
void endCheckFailure();

// Inside the handler of an exception that QOR_CHK_RAISES did not expect: rethrows it when it
// is a QOR_REQUIRE's end of the test, which no check may stop.
void rethrowIfTestAborted();
// Inside that handler: the operand line "<type> was raised: <message>" of the exception.
void addUnexpectedExceptionOperand();

}  // namespace qor::harness
