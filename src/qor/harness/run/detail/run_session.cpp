// The listing, the setting formatters and the no-selection complaint of run_session.hpp.
#include "qor/harness/run/detail/run_session.hpp"

#include <memory>

#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/harness/report/detail/junit_formatter.hpp"
#include "qor/harness/report/detail/line_writer.hpp"
#include "qor/runtime/error_report.hpp"
#include "qor/runtime/exit.hpp"
#include "qor/runtime/frames.hpp"
#include "qor/text/digitsutils.hpp"

namespace qor::harness {

namespace {

// Prints the summary line after each run's report.
class SummaryFormatter final : public OutputFormatter {
 public:
  // The counts arrive with the event, so the formatter keeps no tally of its own.
  void runEnded(const RunSummary& summary) override {
    QOR_FRAME();
    QOR_AT(echoBinSafe({summaryLine(summary)}));
  }
};

}  // namespace

// The plan is already filtered, shuffled and sharded, so a sharded process lists only its own
// share. A suite with no test left prints nothing.
void listPlannedTests(const SuitePlan& plan) {
  QOR_FRAME();
  for (const auto& planned : plan) {
    for (const TestCase* test : planned.tests) {
      QOR_AT(echoBinSafe({planned.suite->name(), "::", test->name()}));
    }
  }
}

// Each call appends new formatters without looking for earlier ones, so a second call would attach
// them twice.
void attachSettingFormatters(const RunSettings& settings) {
  QOR_FRAME();
  // Behind the console report, which ensureInitialized has put in front already.
  HarnessState& state = harnessState();
  if (settings.junitPath) {
    state.appendFormatter(std::make_shared<JunitFormatter>(*settings.junitPath));
  }
  // Appended after the JUnit formatter, so it stands behind it in the list.
  if (settings.summary) {
    state.appendFormatter(std::make_shared<SummaryFormatter>());
  }
}

// Sets the program's result and returns instead of quitting, so the program can still reach its
// normal end; endTestProgram takes up this result when its own argument is 0.
void reportNoTestSelected() {
  QOR_FRAME();
  runtime::showErrorMessage2(
      "Error: no test selected, and QORTEST_FAIL_IF_NO_TEST_SELECTED is set\n");
  QOR_AT(runtime::setProgramResult(1));
}

// Passed and failed are written even when they are 0, and no newline is added: 3 passed, 0 failed
// and 2 skipped give "3 passed, 0 failed, 2 skipped".
std::string summaryLine(const RunSummary& summary) {
  std::string line;
  text::addInt(line, static_cast<std::int64_t>(summary.passed));
  line += " passed, ";
  text::addInt(line, static_cast<std::int64_t>(summary.failed));
  line += " failed";
  if (summary.skipped > 0) {
    line += ", ";
    text::addInt(line, static_cast<std::int64_t>(summary.skipped));
    line += " skipped";
  }
  return line;
}

}  // namespace qor::harness
