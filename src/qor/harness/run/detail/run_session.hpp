// What the run's settings add around a run of every suite: the listing that replaces the run,
// the formatters they attach beside the console report (JUnit XML, the summary line), and the
// complaint about a run that selected nothing.
#pragma once

#include <string>
#include <vector>

#include "qor/harness/report/output_formatter.hpp"
#include "qor/harness/run/detail/run_plan.hpp"
#include "qor/harness/run/detail/run_settings.hpp"
#include "qor/harness/run/suite.hpp"

namespace qor::harness {

using SuitePlan = std::vector<PlannedSuite<const Suite*, const TestCase*>>;

// Prints "suite::test" per planned test, in run order, on standard output.
void listPlannedTests(const SuitePlan& plan);

// Appends the formatters the settings ask for behind those registered; a program runs its
// suites once, so this is called once.
void attachSettingFormatters(const RunSettings& settings);

// "Error: no test selected ..." on standard error, and a program result of 1.
void reportNoTestSelected();

// The summary line of a run: "N passed, M failed", then ", K skipped" when K > 0.
std::string summaryLine(const RunSummary& summary);

}  // namespace qor::harness
