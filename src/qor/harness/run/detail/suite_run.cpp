// The run protocol's steps. The guarded region of a test is its setup and body; everything before
// it and the closing steps stand outside the capture, and an exception raised while capturing is
// held until the closing steps have run.
#include "qor/harness/run/detail/suite_run.hpp"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include "qor/harness/check/detail/check_site.hpp"
#include "qor/harness/check/detail/context_lines.hpp"
#include "qor/harness/check/detail/current_exception.hpp"
#include "qor/harness/check/detail/test_control.hpp"
#include "qor/harness/process/detail/test_watch.hpp"
#include "qor/harness/run/detail/delivery.hpp"
#include "qor/harness/run/detail/failure_report.hpp"
#include "qor/harness/run/detail/forked_failures.hpp"
#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/harness/run/detail/running_test.hpp"
#include "qor/harness/run/detail/test_tags.hpp"
#include "qor/harness/run/initialization.hpp"
#include "qor/harness/run/run_protocol.hpp"
#include "qor/runtime/exit.hpp"
#include "qor/runtime/frames.hpp"

namespace qor::harness {

namespace {

// The capture branch; runs inside the handler of the exception. Returns what the branch itself
// raised, to be held through the closing steps.
std::exception_ptr captureException(RunningTest& test) noexcept {
  try {
    Failure failure;
    failure.sections = std::exchange(test.unwoundSections, {});
    failure.messages = takeUnwoundContextLines();
    failure.check = std::exchange(test.interruptedCheck, std::nullopt);
    failure.exception = captureCurrentException();
    reportFailure(std::move(failure));
    return nullptr;
  } catch (...) {
    return std::current_exception();
  }
}

// The names of the tests' frames. A captured exception's trace and the frame stack keep a frame's
// name by its address, past the test: each name is kept once, for the rest of the process.
const char* testFrameName(std::string_view testSuiteName, std::string_view testName) {
  static std::mutex* const lock = new std::mutex;
  static auto* const names = new std::unordered_set<std::string>;
  std::string name;
  name.reserve(testSuiteName.size() + 2 + testName.size());
  name.append(testSuiteName).append("::").append(testName);
  const std::lock_guard guard(*lock);
  return names->insert(std::move(name)).first->c_str();
}

// The test's own frame, named "<suite>::<test>" with the test's source file, when the running
// frame is of another file. Test bodies keep no frame, so their line marks land in the innermost
// frame: in a program on qor::harness_main that is the module frame of qor's main.cpp, and a
// traceback would pair that file with the test's line. A test written in its module frame's own
// file (test_radar_lock's) runs in that frame, as before, and so does a test run where no frame
// is kept at all. The suite's setup runs in the same frame, its lines taken as the test file's.
class TestFrame {
 public:
  TestFrame(std::string_view testSuiteName, const TestCase& test) {
    const runtime::Frame* const running = runtime::framePtr;
    if (running == nullptr ||
        (running->filename != nullptr && std::strcmp(running->filename, test.file()) == 0)) {
      return;
    }
    guard_.emplace(frame_, testFrameName(testSuiteName, test.name()), test.file());
    // Until the body marks a line of its own, the test stands at its declaration.
    runtime::markLine(frame_, test.line());
  }
  TestFrame(const TestFrame&) = delete;
  TestFrame& operator=(const TestFrame&) = delete;

 private:
  runtime::Frame frame_{};
  std::optional<runtime::FrameGuard> guard_;
};

}  // namespace

void startTest(std::string_view testSuiteName, const TestCase& test, const CallerLine& callerLine,
               RunningTest& running) {
  callerLine.mark();
  running.suiteName = testSuiteName;
  running.testName = test.name();
  deliverToFormatters([&](OutputFormatter& formatter) { formatter.testStarted(test.name()); });
}

void endTest(const TestResult& result, const CallerLine& callerLine, RunSummary& tally) {
  if (result.status == TestStatus::FAILED ||
      (result.flaky() && harnessState().settings().flakyFails)) {
    runtime::setProgramResult(1);
  }
  countTest(tally, result.status);
  tally.flaky += result.flaky() ? 1 : 0;
  tally.checks += result.checks;
  callerLine.mark();
  testEnded(result);
}

namespace {

// One run of the test's setup and body, once per path of its sections, under exception capture.
// Returns what the capture itself raised, to be held through the closing steps.
std::exception_ptr runAttempt(std::string_view testSuiteName, const Suite& suite,
                              const TestCase& test, const CallerLine& callerLine,
                              RunningTest& running) {
  std::exception_ptr held;
  if (test.skipReason() != nullptr) {
    // Registered as skipped: the body never runs.
    running.skipReason = test.skipReason();
    return held;
  }
  const RunningTestScope scope(running);
  const TestFrame testFrame(testSuiteName, test);
  watchForkedProcesses();
  const Settings& settings = harnessState().settings();
  std::optional<TestWatch> watch;
  if (settings.timeout) {
    watch.emplace(testSuiteName, test.name(), settings.timeout->text, settings.timeout->limit);
  }
  bool again = false;
  do {
    {
      const std::lock_guard lock(harnessState().reportLock());
      running.sections.startRun();
      running.unwoundSections.clear();
    }
    takeUnwoundContextLines();
    // An exception ends this path only: the next run takes the paths beside it.
    SectionTracker::Leave ended = SectionTracker::Leave::ByException;
    try {
      if (suite.setup() != nullptr) {
        suite.setup()();
      }
      test.body()();
      ended = SectionTracker::Leave::AtEnd;
    } catch (const TestAborted&) {
      // A failed QOR_REQUIRE was reported already; this path of the test just ends.
    } catch (const TestSkipped& skip) {
      running.skipReason = skip.reason;
    } catch (...) {
      callerLine.mark();
      held = captureException(running);
    }
    const std::lock_guard lock(harnessState().reportLock());
    running.sections.endRun(ended);
    again = !held && !running.skipReason && running.sections.needsAnotherRun();
  } while (again);
  // What the test's forked processes passed on fails it as its own checks do, and a formatter
  // that raises on it is captured the same way.
  try {
    collectForkedFailures();
  } catch (...) {
    callerLine.mark();
    const std::exception_ptr raised = captureException(running);
    held = held ? held : raised;
  }
  return held;
}

TestStatus attemptStatus(const RunningTest& running) {
  const std::lock_guard lock(harnessState().reportLock());
  return running.status == TestStatus::OK && running.skipReason ? TestStatus::SKIPPED
                                                                : running.status;
}

}  // namespace

void runTest(std::string_view testSuiteName, const Suite& suite, const TestCase& test,
             const CallerLine& callerLine, RunSummary& tally) {
  // Outside the capture: an exception here leaves the test without closing steps.
  std::optional<RunningTest> running(std::in_place);
  const MonotonicClock::time_point started = MonotonicClock::now();
  const std::uint64_t checksBefore = checksEvaluatedSoFar();
  startTest(testSuiteName, test, callerLine, *running);
  // Shown while the test runs here (a test replayed from its process has run already); the
  // test's own output to the terminal follows it on its line.
  if (ProgressLine* const progress = progressLine()) {
    const std::lock_guard lock(harnessState().reportLock());
    progress->running({progressName(testSuiteName, test.name())});
    progress->draw();
  }
  const std::uint64_t retries = harnessState().settings().retries;

  // A failed attempt runs again, with a fresh state, while retries are left; an exception that
  // the capture raised is not a test's failure, and ends the test at once.
  std::uint32_t attempts = 1;
  MonotonicClock::time_point attemptStarted = started;
  std::uint64_t attemptChecksBefore = checksBefore;
  std::exception_ptr held;
  TestStatus status = TestStatus::OK;
  for (;;) {
    held = runAttempt(testSuiteName, suite, test, callerLine, *running);
    status = attemptStatus(*running);
    if (held || status != TestStatus::FAILED || attempts > retries) {
      break;
    }
    TestResult attempt{std::string(testSuiteName),
                       std::string(test.name()),
                       status,
                       MonotonicClock::now() - attemptStarted,
                       "",
                       checksEvaluatedSoFar() - attemptChecksBefore,
                       tagNames(test.tags()),
                       attempts};
    callerLine.mark();
    deliverToFormatters([&](OutputFormatter& formatter) { formatter.attemptFailed(attempt); });
    ++attempts;
    attemptStarted = MonotonicClock::now();
    attemptChecksBefore = checksEvaluatedSoFar();
    running.emplace();
    running->suiteName = testSuiteName;
    running->testName = test.name();
  }

  // Closing steps. An exception raised here replaces the held one.
  endTest(TestResult{std::string(testSuiteName), std::string(test.name()), status,
                     MonotonicClock::now() - started, running->skipReason.value_or(""),
                     checksEvaluatedSoFar() - checksBefore, tagNames(test.tags()), attempts},
          callerLine, tally);
  if (held) {
    std::rethrow_exception(held);
  }
}

void countTest(RunSummary& tally, TestStatus status) noexcept {
  switch (status) {
    case TestStatus::OK:
      ++tally.passed;
      break;
    case TestStatus::FAILED:
      ++tally.failed;
      break;
    case TestStatus::SKIPPED:
      ++tally.skipped;
      break;
  }
}

void runPlannedSuite(const PlannedTests& planned, RunSummary& tally) {
  const CallerLine callerLine;
  const Suite& suite = *planned.suite;
  const std::string testSuiteName(suite.name());
  // Outside the suite's protection: if it raises, no formatter hears of the suite.
  ensureInitialized();
  std::exception_ptr leaving;
  try {
    deliverToFormatters([&](OutputFormatter& formatter) { formatter.suiteStarted(testSuiteName); });
    for (const TestCase* test : planned.tests) {
      runTest(testSuiteName, suite, *test, callerLine, tally);
    }
  } catch (...) {
    leaving = std::current_exception();
  }
  // Closing step; an exception from this delivery is the one that leaves the suite.
  callerLine.mark();
  suiteEnded();
  if (leaving) {
    std::rethrow_exception(leaving);
  }
}

}  // namespace qor::harness
