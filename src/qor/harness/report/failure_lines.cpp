// The lines of a failure as the console shows them, in one place for every formatter: the check
// line, the "<operand> was <value>" and "wanted: " lines and the unhandled-exception line are
// built only here, and so is the text they make after the traceback. The formatter base's
// destructor, its key function, is here too.
#include <span>
#include <string>
#include <vector>

#include "qor/harness/report/detail/section_path.hpp"
#include "qor/harness/report/output_formatter.hpp"
#include "qor/text/digitsutils.hpp"

namespace qor::harness {

OutputFormatter::~OutputFormatter() = default;

std::string checkFailureLine(const CheckFailure& check) {
  std::string line(check.file);
  line += '(';
  text::addInt(line, check.line);
  line += ", ";
  text::addInt(line, check.column);
  line += "): Check failed: ";
  line += check.expression;
  return line;
}

std::vector<std::string> failureLines(const Failure& failure) {
  std::vector<std::string> lines;
  if (!failure.sections.empty()) {
    // Written so that QORTEST_SECTION takes it back as it stands.
    lines.push_back("in section: " + sectionPathText(failure.sections));
  }
  if (failure.check) {
    lines.push_back(checkFailureLine(*failure.check));
    for (const OperandValue& operand : failure.check->operands) {
      lines.push_back(operand.text + " was " + operand.value);
    }
    if (!failure.check->wanted.empty()) {
      lines.push_back("wanted: " + failure.check->wanted);
    }
  }
  if (failure.exception) {
    lines.push_back("Unhandled exception: " + failure.exception->message + " [" +
                    failure.exception->typeName + "]");
  }
  lines.insert(lines.end(), failure.messages.begin(), failure.messages.end());
  if (!failure.death.empty()) {
    lines.push_back(failure.death);
  } else if (!failure.output.empty()) {
    lines.emplace_back("output of the test:");
  }
  std::string_view output = failure.output;
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    lines.emplace_back(output.substr(0, end));
    output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
  }
  return lines;
}

std::string failureText(const Failure& failure, std::span<const std::string> lines) {
  std::string text = failure.exception ? failure.exception->stackTrace : std::string();
  for (const std::string& line : lines) {
    text += line;
    text += '\n';
  }
  return text;
}

std::string failureText(const Failure& failure) {
  return failureText(failure, failureLines(failure));
}

}  // namespace qor::harness
