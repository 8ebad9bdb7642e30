// The failure records of the checks, handed to the run's one road for failures. Part of the check
// that called it: no frame of its own, the check marked its line already.
#include "qor/harness/check/detail/check_report.hpp"

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "qor/harness/check/detail/context_lines.hpp"
#include "qor/harness/check/detail/current_exception.hpp"
#include "qor/harness/check/detail/failure_sink.hpp"
#include "qor/harness/check/detail/test_control.hpp"
#include "qor/harness/report/check_failure.hpp"
#include "qor/runtime/exceptions.hpp"

namespace qor::harness {

namespace {

CheckFailure failureAt(const CheckSite& site, std::int64_t column, bool fatal) {
  CheckFailure failure;
  failure.file = site.file;
  failure.line = site.line;
  failure.column = column;
  failure.expression = site.expression;
  failure.fatal = fatal;
  return failure;
}

void addOperand(CheckFailure& failure, std::string_view text, std::string value) {
  failure.operands.push_back(OperandValue{std::string(text), std::move(value)});
}

// Hands the failure over; a fatal check on the test's own thread then ends the test. On any other
// thread it goes on like a QOR_CHK: unwinding a thread the harness does not own would end the
// process. During unwinding, or in a fixture's teardown, a throw would end it too.
// `unwound`: the lines of the scopes that a raised exception left, after the ones in scope.
void report(CheckFailure failure, std::vector<std::string> unwound = {}) {
  const bool fatal = failure.fatal;
  Failure report;
  report.messages = contextLines();
  report.messages.insert(report.messages.end(), std::make_move_iterator(unwound.begin()),
                         std::make_move_iterator(unwound.end()));
  report.check = std::move(failure);
  FailureSink& sink = failureSink();
  sink.checkFailed(std::move(report));
  if (fatal && sink.fatalCheckMayThrow()) {
    throw TestAborted{};
  }
}

// The failure of comparison `op`, its operands named from the site's expression where it splits.
CheckFailure comparisonFailure(const CheckSite& site, bool fatal, Comparison op, std::string left,
                               std::string right) {
  const ComparisonSplit split = splitComparison(site.expression);
  if (!split.isComparison || split.comparison != op) {
    CheckFailure failure = failureAt(site, site.expressionColumn, fatal);
    addOperand(failure, "left operand", std::move(left));
    addOperand(failure, "right operand", std::move(right));
    return failure;
  }
  CheckFailure failure = failureAt(
      site, site.expressionColumn + static_cast<std::int64_t>(split.operatorOffset), fatal);
  const std::size_t rightBegin = split.operatorOffset + split.operatorLength;
  const OperandText leftText = operandText(site.expression, 0, split.operatorOffset);
  const OperandText rightText = operandText(site.expression, rightBegin, site.expression.size());
  if (!leftText.isLiteral) {
    addOperand(failure, site.expression.substr(leftText.offset, leftText.length), std::move(left));
  }
  if (!rightText.isLiteral) {
    addOperand(failure, site.expression.substr(rightText.offset, rightText.length),
               std::move(right));
  }
  return failure;
}

// The site of the expression that a QOR_CHK_FALSE's "!(<expression>)" holds.
CheckSite negatedSite(const CheckSite& site) {
  CheckSite inner = site;
  inner.expression = site.expression.substr(2, site.expression.size() - 3);
  return inner;
}

}  // namespace

void reportComparisonFailure(const CheckSite& site, bool fatal, Comparison op, std::string left,
                             std::string right) {
  report(comparisonFailure(site, fatal, op, std::move(left), std::move(right)));
}

// A value that is not a comparison's, named by the expression: a literal's value is its text, so
// it gets no "was" line.
void addWholeOperand(CheckFailure& failure, std::string_view expression, std::string value) {
  if (!operandText(expression, 0, expression.size()).isLiteral) {
    addOperand(failure, expression, std::move(value));
  }
}

void reportUnaryFailure(const CheckSite& site, bool fatal) {
  CheckFailure failure = failureAt(site, site.expressionColumn, fatal);
  addWholeOperand(failure, site.expression, "false");
  report(std::move(failure));
}

void reportNegatedComparisonFailure(const CheckSite& site, bool fatal, Comparison op,
                                    std::string left, std::string right) {
  CheckFailure failure =
      comparisonFailure(negatedSite(site), fatal, op, std::move(left), std::move(right));
  failure.expression = site.expression;
  report(std::move(failure));
}

void reportNegatedUnaryFailure(const CheckSite& site, bool fatal) {
  CheckFailure failure = failureAt(site, site.expressionColumn, fatal);
  addWholeOperand(failure, negatedSite(site).expression, "true");
  report(std::move(failure));
}

void reportCheckFailure(const CheckSite& site, bool fatal, std::vector<OperandValue> operands,
                        std::string wanted) {
  CheckFailure failure = failureAt(site, site.expressionColumn, fatal);
  failure.operands = std::move(operands);
  failure.wanted = std::move(wanted);
  report(std::move(failure));
}

void reportNearFailure(const CheckSite& site, std::string_view actualText,
                       std::string_view expectedText, std::string_view toleranceText,
                       std::string actual, std::string expected, std::string tolerance) {
  reportCheckFailure(site, false,
                     {{std::string(actualText), std::move(actual)},
                      {std::string(expectedText), std::move(expected)},
                      {std::string(toleranceText), std::move(tolerance)}});
}

void reportMatchFailure(const CheckSite& site, bool fatal, std::string_view valueExpression,
                        std::string value, std::string wanted) {
  reportCheckFailure(site, fatal, {{std::string(valueExpression), std::move(value)}},
                     std::move(wanted));
}

void reportDeathFailure(const CheckSite& site, bool fatal, std::string ended,
                        std::optional<std::string> standardError, std::string wanted) {
  std::vector<OperandValue> operands{{"the child's end", std::move(ended)}};
  if (standardError) {
    operands.push_back({"the child's standard error", std::move(*standardError)});
  }
  reportCheckFailure(site, fatal, std::move(operands), std::move(wanted));
}

void reportNothingRaised(const CheckSite& site, bool fatal) {
  reportCheckFailure(site, fatal, {{"nothing", "raised"}});
}

void reportUnwantedRaise(const CheckSite& site, bool fatal) {
  rethrowIfTestControl();
  const CapturedException raised = captureCurrentException();
  CheckFailure failure = failureAt(site, site.expressionColumn, fatal);
  // The message quoted like any string value, so that its spaces and control bytes show.
  std::string value = "raised";
  if (!raised.message.empty()) {
    value += ": ";
    appendValueText(value, std::string_view(raised.message));
  }
  addOperand(failure, shownTypeName(raised), std::move(value));
  report(std::move(failure), takeUnwoundContextLines());
}

void rethrowIfTestControl() {
  try {
    throw;
  } catch (const TestAborted&) {
    throw;
  } catch (const TestSkipped&) {
    throw;
  } catch (...) {
    // Any other exception is the check's to judge.
  }
}

bool raisedMessageIs(std::string_view message) {
  return runtime::getCurrentExceptionMsg() == message;
}

}  // namespace qor::harness
