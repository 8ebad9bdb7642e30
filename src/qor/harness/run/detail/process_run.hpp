// A run whose tests run in other processes (QORTEST_JOBS=<n>: n long-lived workers;
// QORTEST_ISOLATE=1: a fresh process per test, up to n at once). The parent drives the whole
// plan: it hands out the tests in run order, from every suite, as processes free up, and reports
// them in run order between their suites' starts and ends, so that the report reads as a run in
// one process does, byte for byte. A test whose process dies (a signal, exit, the call-depth or
// out-of-memory stop, a time-out) fails with how it died and its captured output, and a new
// process takes the next test; a failed test shows its captured output.
//
// The workers live as long as a PlanInProcesses, through every repetition of the plan, so that
// the state a test leaves in its worker is there in the next repetition as in one process. A
// failure outside any test in a worker, between its tests or as it ends, fails the run as it
// would in one process: the parent reports it as it comes.
#pragma once

#include <memory>

#include "qor/harness/run/detail/run_order.hpp"

namespace qor::harness {

class PlanInProcesses {
 public:
  // The plan is kept by reference, and outlives this.
  PlanInProcesses(const SuitePlan& plan, bool announceEmpty);
  // Ends the processes still running (after an exception); none is left behind.
  ~PlanInProcesses();
  PlanInProcesses(const PlanInProcesses&) = delete;
  PlanInProcesses& operator=(const PlanInProcesses&) = delete;

  // Runs the planned tests of every suite once, delivering each suite's start and end around its
  // tests as runPlannedSuite does; a suite without tests is announced only when `announceEmpty`.
  // The last run ends the workers, and reports what fails while they end. The abort setting
  // stops starting tests at the first failure, lets the running ones finish unreported, and ends
  // the run. Ctrl-C, SIGTERM and SIGHUP end every test's process group, report the tests that
  // finished, and end the run (by SIGINT at Ctrl-C, else with status 1).
  void run(RunSummary& tally, bool last);

 private:
  class Runner;
  std::unique_ptr<Runner> runner_;
};

}  // namespace qor::harness
