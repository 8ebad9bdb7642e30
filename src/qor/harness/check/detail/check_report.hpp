// The library's side of a failed check. The check macros call these only when a check has
// failed, with its operands' values already turned into text, so that the template code a check
// leaves in a test file is small; the expression's split into operands, the failure line and the
// report are made here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qor/harness/check/detail/check_site.hpp"
#include "qor/harness/check/detail/expression_text.hpp"
#include "qor/harness/check/operand_text.hpp"
#include "qor/harness/report/check_failure.hpp"

#include "qor/runtime/detail/system_macros_push.hpp"

namespace qor::harness {

// The text of a value as a failed check shows it.
template <class T>
std::string valueText(const T& value) {
  std::string text;
  ::qor::harness::appendValueText(text, value);
  return text;
}

// The failure of any check form, placed at the site's expression: one line per operand
// ("<text> was <value>", in order) and, when `wanted` is not empty, "wanted: <wanted>". A new form
// of check reports through this; the forms below are its common cases.
void reportCheckFailure(const CheckSite& site, bool fatal, std::vector<OperandValue> operands,
                        std::string wanted = {});
// A comparison `op` that did not hold. When the text splits at that operator, each operand line
// names its text (literals get none); otherwise no text could be named for certain, and the
// lines say "left operand" and "right operand" at the expression's first column.
void reportComparisonFailure(const CheckSite& site, bool fatal, Comparison op, std::string left,
                             std::string right);
// An expression that was false.
void reportUnaryFailure(const CheckSite& site, bool fatal);
// QOR_CHK_FALSE, whose site reads "!(<expression>)": a comparison that held, with the operand
// lines of the expression inside, or an expression that was true.
void reportNegatedComparisonFailure(const CheckSite& site, bool fatal, Comparison op,
                                    std::string left, std::string right);
void reportNegatedUnaryFailure(const CheckSite& site, bool fatal);
// QOR_CHK_THAT: the value with its text, and what the matcher wanted.
void reportMatchFailure(const CheckSite& site, bool fatal, std::string_view valueExpression,
                        std::string value, std::string wanted);
// A death check: how the child ended ("the child's end was ..."), its standard error as shown,
// when there is one to show, and what the check wanted.
void reportDeathFailure(const CheckSite& site, bool fatal, std::string ended,
                        std::optional<std::string> standardError, std::string wanted);
// QOR_CHK_NEAR: the three operands with their values.
void reportNearFailure(const CheckSite& site, std::string_view actualText,
                       std::string_view expectedText, std::string_view toleranceText,
                       std::string actual, std::string expected, std::string tolerance);
// A raises-check that saw nothing raised.
void reportNothingRaised(const CheckSite& site, bool fatal);
// Inside the handler of an exception a raises-check did not want: "<type> was raised:
// "<message>"", the message quoted as a string value. An exception that ends or skips the test is
// rethrown instead: no check may stop it.
void reportUnwantedRaise(const CheckSite& site, bool fatal);
// Inside a handler: an exception that ends or skips the test is rethrown.
void rethrowIfTestControl();
// Inside the handler of an exception a raises-check wanted: the context lines that the exception
// took along belong to no report.
void dropUnwoundContextLines() noexcept;
// Inside a handler: whether the message of the exception being handled is `message` (the
// message of the system's own exceptions, what() of a std::exception).
bool raisedMessageIs(std::string_view message);

}  // namespace qor::harness

#include "qor/runtime/detail/system_macros_pop.hpp"
