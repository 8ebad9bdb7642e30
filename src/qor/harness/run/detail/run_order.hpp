// Which tests a run runs and in what order: suites in the byte order of their names (suites of
// one name in the order of their files' paths), a suite's tests in source order within a file
// and files in the byte order of their paths; then the shuffle, the selection and the shard of
// the settings (run_plan.hpp).
#pragma once

#include <vector>

#include "qor/harness/report/output_formatter.hpp"
#include "qor/harness/run/detail/run_plan.hpp"
#include "qor/harness/run/settings.hpp"
#include "qor/harness/run/suite.hpp"

namespace qor::harness {

using PlannedTests = PlannedSuite<const Suite*, const TestCase*>;
using SuitePlan = std::vector<PlannedTests>;

// Every registered suite, in run order.
std::vector<const Suite*> suitesInRunOrder();

// A suite's tests in run order, before any selection.
std::vector<const TestCase*> testsInRunOrder(const Suite& suite);

// The selected tests of the suites, shuffled and sharded as the settings say; selection is
// shouldRun's. Computed once per run.
SuitePlan planSuites(const std::vector<const Suite*>& suites, const Settings& settings);

// The plan's tests in run order, by name.
std::vector<TestName> plannedTestNames(const SuitePlan& plan);

}  // namespace qor::harness
