// attachSettingFormatters: each formatter built from the settings value alone; and the failures
// outside any test, kept for the JUnit report.
#include "qor/harness/run/detail/setting_formatters.hpp"

#include <memory>
#include <string>
#include <vector>

#include "qor/harness/check/operand_text.hpp"
#include "qor/harness/report/detail/junit_formatter.hpp"
#include "qor/harness/report/detail/summary_formatter.hpp"
#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/runtime/error_report.hpp"
#include "qor/runtime/exit.hpp"

namespace qor::harness {

namespace {

struct FailureOutsideTests {
  std::string message;  // its first line
  std::string text;     // its lines as the console shows them
};

// Never destroyed: a static destructor may report a failure.
std::vector<FailureOutsideTests>& failuresOutsideTests() {
  static auto* const failures = new std::vector<FailureOutsideTests>;
  return *failures;
}

// A report file that cannot be written fails the run: one line on stderr, status 1.
void reportCannotBeWritten(const std::string& path, const std::string& reason) {
  std::string line = "Error: cannot write the JUnit XML report ";
  ValueText(&line).quoted(path);
  line += ": ";
  line += reason;
  line += '\n';
  runtime::showErrorMessage2(line);
  runtime::setProgramResult(1);
}

}  // namespace

void attachSettingFormatters(const Settings& settings) {
  // Behind the console report, which ensureInitialized has put in front already.
  HarnessState& state = harnessState();
  if (settings.junitPath) {
    auto junit = std::make_shared<JunitFormatter>(*settings.junitPath, reportCannotBeWritten);
    for (const FailureOutsideTests& failure : failuresOutsideTests()) {
      junit->failureOutsideTests(failure.message, failure.text);
    }
    state.appendFormatter(std::move(junit));
  }
  if (settings.summary) {
    state.appendFormatter(std::make_shared<SummaryFormatter>(settings.summaryChecks));
  }
}

void recordFailureOutsideTests(const Failure& failure) {
  const std::vector<std::string> lines = failureLines(failure);
  FailureOutsideTests& kept = failuresOutsideTests().emplace_back(
      FailureOutsideTests{failure.check   ? checkFailureLine(*failure.check)
                          : lines.empty() ? std::string()
                                          : lines.front(),
                          failureText(failure, lines)});
  for (const std::shared_ptr<OutputFormatter>& formatter : harnessState().formatters()) {
    if (auto* const junit = dynamic_cast<JunitFormatter*>(formatter.get())) {
      junit->failureOutsideTests(kept.message, kept.text);
    }
  }
}

}  // namespace qor::harness
