// The entries of the run protocol: a run of one suite, and a run of every suite with what the
// settings add around it (the listing, the formatters they ask for, repetition, the complaint
// about an empty selection), each in this process or in others as the settings choose.
#include "qor/harness/run/run_suites.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "qor/harness/run/detail/delivery.hpp"
#include "qor/harness/run/detail/failed_tests.hpp"
#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/harness/run/detail/listing.hpp"
#include "qor/harness/run/detail/process_run.hpp"
#include "qor/harness/run/detail/run_order.hpp"
#include "qor/harness/run/detail/setting_formatters.hpp"
#include "qor/harness/run/detail/suite_run.hpp"
#include "qor/harness/run/initialization.hpp"
#include "qor/runtime/error_report.hpp"
#include "qor/runtime/exit.hpp"
#include "qor/runtime/frames.hpp"

namespace qor::harness {

namespace {

void reportNoTestSelected() {
  QOR_FRAME();
  runtime::showErrorMessage2(
      "Error: no test selected, and QORTEST_FAIL_IF_NO_TEST_SELECTED is set\n");
  QOR_AT(runtime::setProgramResult(1));
}

// Whether the tests run in processes other than this one: workers, or a fresh one per test.
bool runsInProcesses(const Settings& settings) { return settings.isolate || settings.jobs; }

// The listing that QORTEST_LIST asks for in place of a run.
void listPlan(const SuitePlan& plan, const Settings& settings) {
  if (settings.listTags) {
    listPlannedTags(plan);
  } else {
    listPlannedTests(plan, settings.listExact);
  }
}

}  // namespace

void runSuite(const Suite& suite) {
  // Outside the suite's protection: if it raises, no formatter hears of the suite.
  ensureInitialized();
  const Settings& settings = harnessState().settings();
  const SuitePlan plan = planSuites({&suite}, settings);
  if (settings.list) {
    listPlan(plan, settings);
    return;
  }
  RunSummary tally;
  if (runsInProcesses(settings)) {
    PlanInProcesses(plan, true).run(tally, true);
  } else {
    runPlannedSuite(plan.front(), tally);
  }
}

void runAllSuites(UnselectedSuites unselected) {
  HarnessState& state = harnessState();
  const Settings& settings = state.settings();
  // Before the console: a bad output level ends the run there, and must find no older report
  // claiming success.
  std::vector<std::shared_ptr<FileReport>> reports;
  if (!settings.list) {
    reports = makeSettingReports(settings);
    if (reportsTakeStandardOutput(settings)) {
      state.putConsoleAside();
    }
  }
  // As at a suite's start, outside any protection: a refused setting ends the run here.
  ensureInitialized();
  const SuitePlan plan = applyFailedTests(planSuites(suitesInRunOrder(), settings), settings);
  if (settings.list) {
    listPlan(plan, settings);
    return;
  }
  attachSettingFormatters(settings, std::move(reports));
  // Behind every other formatter; written once the run is over, never by a listing.
  const FailedTestsRecord failedTests(settings);
  if (failedTests.listener()) {
    state.appendFormatter(failedTests.listener());
  }
  const std::vector<TestName> selected = plannedTestNames(plan);
  bool everyTestSkipped = true;
  // The same processes run every repetition, as one process would.
  std::optional<PlanInProcesses> inProcesses;
  if (runsInProcesses(settings)) {
    inProcesses.emplace(plan, unselected == UnselectedSuites::Announced);
  }
  for (std::uint64_t run = 0; run < settings.repeat; ++run) {
    const RunStart runStart{selected, run, settings.repeat};
    const MonotonicClock::time_point started = MonotonicClock::now();
    if (ProgressLine* const progress = progressLine()) {
      const std::lock_guard lock(state.reportLock());
      progress->runStarted(selected.size());
    }
    deliverToFormatters([&](OutputFormatter& formatter) { formatter.runStarted(runStart); });
    RunSummary summary;
    summary.repetition = run;
    summary.last = run + 1 == settings.repeat;
    if (inProcesses) {
      inProcesses->run(summary, summary.last);
    } else {
      for (const PlannedTests& planned : plan) {
        if (!planned.tests.empty() || unselected == UnselectedSuites::Announced) {
          runPlannedSuite(planned, summary);
        }
      }
    }
    summary.wallTime = MonotonicClock::now() - started;
    everyTestSkipped =
        everyTestSkipped && summary.skipped > 0 && summary.passed == 0 && summary.failed == 0;
    // The line is gone before the run's closing lines, and stays so.
    if (ProgressLine* const progress = progressLine()) {
      const std::lock_guard lock(state.reportLock());
      progress->runEnded();
    }
    deliverToFormatters([&](OutputFormatter& formatter) { formatter.runEnded(summary); });
  }
  failedTests.writeRecord(plan);
  if (settings.failIfNoTestSelected && selected.empty()) {
    reportNoTestSelected();
  }
  if (settings.skippedStatus && everyTestSkipped && runtime::programResult() == 0) {
    runtime::setProgramResult(*settings.skippedStatus);
  }
}

}  // namespace qor::harness
