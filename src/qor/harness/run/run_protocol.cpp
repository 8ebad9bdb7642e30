// The run protocol's steps in their fixed order. The guarded region of a test is its setup and
// body; everything before it and the closing steps stand outside the capture, and an exception
// raised while capturing is held until the closing steps have run.
#include "qor/harness/run/run_protocol.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "qor/harness/run/detail/delivery.hpp"
#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/harness/run/initialization.hpp"
#include "qor/harness/run/detail/run_plan.hpp"
#include "qor/harness/run/detail/run_session.hpp"
#include "qor/harness/run/detail/run_settings.hpp"
#include "qor/harness/check/detail/test_abort.hpp"
#include "qor/runtime/exit.hpp"
#include "qor/runtime/frames.hpp"
#include "qor/runtime/trace_text.hpp"

namespace qor::harness {

namespace {

using MonotonicClock = std::chrono::steady_clock;

constexpr std::string_view ForeignExceptionTypeName = "<foreign exception>";

// The suite and test constructs keep no frame, so the innermost frame is the caller's and test
// bodies move its line. Before each step of its own the protocol puts back the line of the
// runSuite call, so a traceback from those steps points there.
class CallerLine {
 public:
  CallerLine() noexcept : line_(runtime::framePtr == nullptr ? 0 : runtime::framePtr->line) {}
  void mark() const noexcept { runtime::markLine(line_); }

 private:
  std::int64_t line_;
};

// Capture branch for the system's own exceptions; runs inside the handler of e. Returns what
// the branch itself raised, to be held through the closing steps.
std::exception_ptr captureOwnException(const runtime::Exception& e) noexcept {
  try {
    UnhandledException captured;
    captured.typeName = exceptionTypeName(&e);
    captured.message = runtime::getCurrentExceptionMsg();
    captured.trace = e.trace;
    captured.stackTrace = runtime::getStackTrace(&e);
    std::string eTypeDesc = "[";
    eTypeDesc += captured.typeName;
    eTypeDesc += ']';
    checkpoint("Unhandled exception: " + captured.message + " " + eTypeDesc);
    const std::string stackTrace = captured.stackTrace;
    harnessState().setException(std::move(captured));
    reportFailure(stackTrace);
    return nullptr;
  } catch (...) {
    return std::current_exception();
  }
}

// Capture branch for foreign exceptions, likewise.
std::exception_ptr captureForeignException() noexcept {
  try {
    UnhandledException captured;
    captured.typeName = ForeignExceptionTypeName;
    captured.message = runtime::getCurrentExceptionMsg();
    captured.foreign = true;
    std::string line = "Unhandled exception: " + captured.message + " [";
    line += ForeignExceptionTypeName;
    line += ']';
    checkpoint(line);
    harnessState().setException(std::move(captured));
    reportFailure("");
    return nullptr;
  } catch (...) {
    return std::current_exception();
  }
}

// Tests of one file keep their source order; files follow the byte order of their paths.
std::vector<const TestCase*> testsInRunOrder(const Suite& suite) {
  std::vector<const TestCase*> tests;
  for (const TestCase* test = suite.firstTest(); test != nullptr; test = test->next()) {
    tests.push_back(test);
  }
  std::stable_sort(tests.begin(), tests.end(), [](const TestCase* a, const TestCase* b) {
    return std::string_view(a->file()) < std::string_view(b->file());
  });
  return tests;
}

// Suites by name, then by the path of the file that defines them.
std::vector<const Suite*> suitesInRunOrder() {
  std::vector<const Suite*> suites;
  for (const Suite* suite = registeredSuites.first; suite != nullptr;
       suite = suite->nextRegistered()) {
    suites.push_back(suite);
  }
  std::stable_sort(suites.begin(), suites.end(), [](const Suite* a, const Suite* b) {
    if (a->name() != b->name()) {
      return a->name() < b->name();
    }
    return std::string_view(a->file()) < std::string_view(b->file());
  });
  return suites;
}

void runTest(std::string_view testSuiteName, const Suite& suite, const TestCase& test,
             const CallerLine& callerLine) {
  HarnessState& state = harnessState();
  // Outside the capture: an exception here leaves the test without closing steps.
  callerLine.mark();
  ensureInitialized();
  if (!shouldRun(testSuiteName, test.name())) {
    return;
  }
  state.clearFailure();
  state.startTest();
  const MonotonicClock::time_point started = MonotonicClock::now();
  deliverToFormatters([&](OutputFormatter& formatter) { formatter.testStarted(test.name()); });

  std::exception_ptr held;
  try {
    if (suite.setup() != nullptr) {
      suite.setup()();
    }
    test.body()();
  } catch (const TestAborted&) {
    // A failed QOR_REQUIRE was reported already; the test just ends.
  } catch (const runtime::Exception& e) {
    callerLine.mark();
    held = captureOwnException(e);
  } catch (...) {
    callerLine.mark();
    held = captureForeignException();
  }

  // Closing steps. An exception raised here replaces the held one.
  callerLine.mark();
  if (state.testStatus() == TestStatus::FAILED) {
    runtime::setProgramResult(1);
  }
  {
    const TestResult testResult{std::string(testSuiteName), std::string(test.name()),
                                state.testStatus(), MonotonicClock::now() - started};
    state.countTest(testResult.status);
    testEnded(testResult);
  }
  state.clearFailure();
  if (held) {
    std::rethrow_exception(held);
  }
}

// The selected tests of the suites in run order, shuffled and sharded as the settings say.
SuitePlan planSuites(const std::vector<const Suite*>& suites) {
  SuitePlan plan;
  for (const Suite* suite : suites) {
    plan.push_back({suite, testsInRunOrder(*suite)});
  }
  const RunSettings& settings = runSettings();
  return planRun(
      std::move(plan),
      [](const Suite* suite, const TestCase* test) {
        return shouldRun(suite->name(), test->name());
      },
      settings.shuffleSeed, settings.shard);
}

// The planned tests of one suite between suiteStarted and suiteEnded.
void runPlannedSuite(const PlannedSuite<const Suite*, const TestCase*>& planned) {
  const CallerLine callerLine;
  const Suite& suite = *planned.suite;
  std::string testSuiteName(suite.name());
  // Outside the suite's protection: if it raises, no formatter hears of the suite.
  ensureInitialized();
  std::exception_ptr leaving;
  try {
    deliverToFormatters([&](OutputFormatter& formatter) { formatter.suiteStarted(testSuiteName); });
    for (const TestCase* test : planned.tests) {
      runTest(testSuiteName, suite, *test, callerLine);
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

}  // namespace

void checkpoint(std::string_view message) {
  QOR_FRAME();
  harnessState().addCheckpoint(message);
}

void reportFailure(std::string_view stackTrace) {
  QOR_FRAME();
  HarnessState& state = harnessState();
  state.markFailed();
  QOR_AT(ensureInitialized());
  const Failure failure{state.checkpoints(), stackTrace, state.checkFailure(), state.exception()};
  QOR_AT(
      deliverToFormatters([&](OutputFormatter& formatter) { formatter.failureOccurred(failure); }));
  if (state.abortOnError()) {
    QOR_AT(runtime::quit(1));
  }
  // Each report carries only the lines gathered since the previous one.
  state.clearFailure();
}

// Part of the check that called it: no frame of its own, the check marked its line already.
void reportCheckFailure(CheckFailure failure) {
  const bool fatal = failure.fatal;
  checkpoint(failure.message);
  for (const OperandValue& operand : failure.operands) {
    std::string line = operand.text;
    line += " was ";
    line += operand.value;
    checkpoint(line);
  }
  harnessState().setCheckFailure(std::move(failure));
  reportFailure("");
  if (fatal) {
    throw TestAborted{};
  }
}

void testEnded(const TestResult& testResult) {
  QOR_FRAME();
  QOR_AT(deliverToFormatters([&](OutputFormatter& formatter) { formatter.testEnded(testResult); }));
}

void suiteEnded() {
  QOR_FRAME();
  QOR_AT(deliverToFormatters([](OutputFormatter& formatter) { formatter.suiteEnded(); }));
}

std::string_view exceptionTypeName(const runtime::Exception* e) {
  QOR_FRAME();
  if (e == nullptr) {
    return ForeignExceptionTypeName;
  }
  return e->name == nullptr ? std::string_view{} : std::string_view{e->name};
}

void runSuite(const Suite& suite) {
  // Outside the suite's protection: if it raises, no formatter hears of the suite.
  ensureInitialized();
  const SuitePlan plan = planSuites({&suite});
  if (runSettings().list) {
    listPlannedTests(plan);
    return;
  }
  runPlannedSuite(plan.front());
}

void runAllSuites() {
  // As at a suite's start, outside any protection: a refused setting ends the run here.
  ensureInitialized();
  const SuitePlan plan = planSuites(suitesInRunOrder());
  const RunSettings& settings = runSettings();
  if (settings.list) {
    listPlannedTests(plan);
    return;
  }
  attachSettingFormatters(settings);
  HarnessState& state = harnessState();
  for (std::uint64_t run = 0; run < settings.repeat; ++run) {
    const RunStart runStart{plannedTestCount(plan)};
    state.startTally();
    const MonotonicClock::time_point started = MonotonicClock::now();
    deliverToFormatters([&](OutputFormatter& formatter) { formatter.runStarted(runStart); });
    for (const PlannedSuite<const Suite*, const TestCase*>& planned : plan) {
      runPlannedSuite(planned);
    }
    RunSummary summary = state.tally();
    summary.wallTime = MonotonicClock::now() - started;
    deliverToFormatters([&](OutputFormatter& formatter) { formatter.runEnded(summary); });
  }
  if (settings.failIfNoTestSelected && plannedTestCount(plan) == 0) {
    reportNoTestSelected();
  }
}

}  // namespace qor::harness
