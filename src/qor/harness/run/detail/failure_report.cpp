// reportFailure and the two ends a failure can have besides a formatter's report: the failure
// outside any test, and the end of the run at the first failure.
#include "qor/harness/run/detail/failure_report.hpp"

#include <unistd.h>

#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include "qor/harness/check/detail/failure_sink.hpp"
#include "qor/harness/run/detail/delivery.hpp"
#include "qor/harness/run/detail/forked_failures.hpp"
#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/harness/run/detail/program_end.hpp"
#include "qor/harness/run/detail/running_test.hpp"
#include "qor/harness/run/detail/setting_formatters.hpp"
#include "qor/harness/run/test_forms.hpp"
#include "qor/runtime/checked_write.hpp"
#include "qor/runtime/error_report.hpp"
#include "qor/runtime/exit.hpp"
#include "qor/runtime/frames.hpp"

namespace qor::harness {

namespace {

// Set while a fixture's destructor runs on this thread.
thread_local bool inFixtureTeardown = false;

// The running test when this is its thread: read without the lock, since only this thread sets
// it.
thread_local RunningTest* testOnThisThread = nullptr;

// Where a test's process sends its failures outside any test; null in the parent, or in a run in
// one process.
FailuresOutsideTestsRoute outsideRoute = nullptr;

// No formatter hears of a failure that belongs to no test: it goes to standard error as the
// console would show it, the JUnit report records it, and the program's result becomes 1 (after
// the program's end, its exit status). A test's process passes it on to the parent, which does
// that.
void reportOutsideTests(const Failure& failure) {
  if (outsideRoute != nullptr && outsideRoute(failure)) {
    return;
  }
  // Standard error is most often the terminal that shows the progress line.
  if (ProgressLine* const progress = progressLine()) {
    progress->erase();
  }
  runtime::showErrorMessage2(failureText(failure));
  runtime::setProgramResult(1);
  recordFailureOutsideTests(failure);
  noteFailureOutsideTests();
}

}  // namespace

void reportFailure(Failure failure, AtFirstFailure atFirstFailure) {
  QOR_FRAME();
  // Before the lock: a fork copies the lock as it was, held perhaps by a thread it left behind.
  // A death check's child keeps its failures to its standard error, which the check reads.
  if (inDeathCheckChild()) {
    runtime::writeAll(STDERR_FILENO, failureText(failure));
    return;
  }
  if (QOR_AT(passOnFromForkedProcess(failure))) {
    return;
  }
  HarnessState& state = harnessState();
  const std::lock_guard lock(state.reportLock());
  RunningTest* const test = state.runningTest().load();
  if (test == nullptr) {
    reportOutsideTests(failure);
    return;
  }
  test->status = TestStatus::FAILED;
  if (failure.sections.empty()) {
    failure.sections = test->sections.path();
  }
  failure.endsRun = state.settings().abortOnError;
  try {
    QOR_AT(deliverToFormatters(
        [&](OutputFormatter& formatter) { formatter.failureOccurred(failure); }));
  } catch (...) {
    if (failure.check && test == testOnThisThread) {
      test->interruptedCheck = std::move(failure.check);
    }
    throw;
  }
  if (failure.endsRun && atFirstFailure == AtFirstFailure::EndProgram) {
    QOR_AT(endProgramAtFirstFailure());
  }
}

namespace {

// The checks' sink: the run's one road of a failure.
class RunFailureSink final : public FailureSink {
 public:
  void checkFailed(Failure failure) override { reportFailure(std::move(failure)); }
  bool fatalCheckMayThrow() const noexcept override { return ::qor::harness::fatalCheckMayThrow(); }
  void becomeDeathCheckChild() noexcept override { ::qor::harness::becomeDeathCheckChild(); }
};

}  // namespace

FailureSink& failureSink() noexcept {
  static RunFailureSink sink;
  return sink;
}

void routeFailuresOutsideTests(FailuresOutsideTestsRoute route) noexcept { outsideRoute = route; }

void reportFailureOutsideTests(const Failure& failure) {
  QOR_FRAME();
  const std::lock_guard lock(harnessState().reportLock());
  QOR_AT(reportOutsideTests(failure));
}

RunningTestScope::RunningTestScope(RunningTest& test) noexcept {
  testOnThisThread = &test;
  harnessState().runningTest().store(&test);
}

RunningTestScope::~RunningTestScope() {
  // A failure that another thread reports now finishes with the test before the test is gone.
  const std::lock_guard lock(harnessState().reportLock());
  harnessState().runningTest().store(nullptr);
  testOnThisThread = nullptr;
}

bool fatalCheckMayThrow() noexcept {
  return onRunningTestsThread() && std::uncaught_exceptions() == 0 && !inFixtureTeardown &&
         !inProcessForkedByTest();
}

FixtureTeardown::~FixtureTeardown() {
  if (begun_) {
    inFixtureTeardown = false;
  }
}

void FixtureTeardown::begin() noexcept {
  begun_ = true;
  inFixtureTeardown = true;
}

RunningTest* runningTestOnThisThread() noexcept { return testOnThisThread; }

bool onRunningTestsThread() noexcept { return testOnThisThread != nullptr; }

}  // namespace qor::harness
