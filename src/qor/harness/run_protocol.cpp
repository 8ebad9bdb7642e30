// The run protocol's steps in their fixed order. The guarded region of a test is its setup and
// body; everything before it and the closing steps stand outside the capture, and an exception
// raised while capturing is held until the closing steps have run.
#include "qor/harness/run_protocol.hpp"

#include <cstdint>
#include <exception>
#include <string>

#include "qor/harness/delivery.hpp"
#include "qor/harness/harness_state.hpp"
#include "qor/harness/initialization.hpp"
#include "qor/runtime/exit.hpp"
#include "qor/runtime/frames.hpp"
#include "qor/runtime/trace_text.hpp"

namespace qor::harness {

namespace {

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
    std::string eTypeDesc = "[";
    eTypeDesc += exceptionTypeName(&e);
    eTypeDesc += ']';
    checkpoint("Unhandled exception: " + runtime::getCurrentExceptionMsg() + " " + eTypeDesc);
    const std::string stackTrace = runtime::getStackTrace(&e);
    reportFailure(stackTrace);
    return nullptr;
  } catch (...) {
    return std::current_exception();
  }
}

// Capture branch for foreign exceptions, likewise.
std::exception_ptr captureForeignException() noexcept {
  try {
    std::string line = "Unhandled exception: " + runtime::getCurrentExceptionMsg() + " [";
    line += ForeignExceptionTypeName;
    line += ']';
    checkpoint(line);
    reportFailure("");
    return nullptr;
  } catch (...) {
    return std::current_exception();
  }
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
  state.checkpoints.clear();
  state.testStatusIMPL = TestStatus::OK;
  deliverToFormatters([&](OutputFormatter& formatter) { formatter.testStarted(test.name()); });

  std::exception_ptr held;
  try {
    if (suite.setup() != nullptr) {
      suite.setup()();
    }
    test.body()();
  } catch (const runtime::Exception& e) {
    callerLine.mark();
    held = captureOwnException(e);
  } catch (...) {
    callerLine.mark();
    held = captureForeignException();
  }

  // Closing steps. An exception raised here replaces the held one.
  callerLine.mark();
  if (state.testStatusIMPL == TestStatus::FAILED) {
    runtime::setProgramResult(1);
  }
  {
    const TestResult testResult{std::string(testSuiteName), std::string(test.name()),
                                state.testStatusIMPL};
    testEnded(testResult);
  }
  state.checkpoints.clear();
  if (held) {
    std::rethrow_exception(held);
  }
}

}  // namespace

void checkpoint(std::string_view message) {
  QOR_FRAME();
  harnessState().checkpoints.emplace_back(message);
}

void reportFailure(std::string_view stackTrace) {
  QOR_FRAME();
  HarnessState& state = harnessState();
  state.testStatusIMPL = TestStatus::FAILED;
  QOR_AT(ensureInitialized());
  QOR_AT(deliverToFormatters([&](OutputFormatter& formatter) {
    formatter.failureOccurred(state.checkpoints, stackTrace);
  }));
  if (state.abortOnError) {
    QOR_AT(runtime::quit(1));
  }
  // Each report carries only the lines gathered since the previous one.
  state.checkpoints.clear();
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
  const CallerLine callerLine;
  std::string testSuiteName(suite.name());
  // Outside the suite's protection: if it raises, no formatter hears of the suite.
  ensureInitialized();
  std::exception_ptr leaving;
  try {
    deliverToFormatters([&](OutputFormatter& formatter) { formatter.suiteStarted(testSuiteName); });
    for (const TestCase* test = suite.firstTest(); test != nullptr; test = test->next()) {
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

}  // namespace qor::harness
