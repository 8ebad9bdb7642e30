// The run protocol as the formatters see it: the notification sequence of a suite for passing
// tests, failed checks, captured exceptions of both kinds, formatters that raise at each
// notification, the exception that wins when several are raised, selection, a null formatter,
// a formatter list that grows during a delivery, and the abort setting.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/harness/unittest.hpp"
#include "qor/runtime/exceptions.hpp"
#include "qor/runtime/exit.hpp"
#include "qor/runtime/frames.hpp"
#include "support/harness_fixture.hpp"

namespace {

using qor::harness::harnessState;
using qor::harness::Settings;
using qor::harness::testing_support::checkMessage;
using qor::harness::testing_support::HarnessFixture;
using qor::harness::testing_support::Notification;
using qor::runtime::ValueError;

// What the suite's setup and its two tests do in the case at hand.
std::function<void()> setupStep;
std::function<void()> firstBody;
std::function<void()> secondBody;

// Calling an empty std::function throws std::bad_function_call, so a step that is not set counts
// as one that does nothing.
void runStep(const std::function<void()>& step) {
  if (step) {
    step();
  }
}

}  // namespace

// The suite's body is the setup and runs again before each test's body, which is why "setup"
// stands after every "testStarted" in the logs of passing tests. The bodies written here are
// fixed, so each case changes what they do through the three global steps.
QOR_SUITE(protocolSuite, "protocol") { runStep(setupStep); }
QOR_TEST(protocolSuite, "first") { runStep(firstBody); }
QOR_TEST(protocolSuite, "second") { runStep(secondBody); }

namespace {

// The frame and the marked line put this function into the traceback that a later test compares
// word for word. raiseLine is counted back from its own line to the QOR_AT call, so a line
// inserted between the two would make it point at the wrong place.
[[noreturn]] void raiseValueError(const std::string& message) {
  QOR_FRAME();
  QOR_AT(qor::runtime::raiseExceptionEx(ValueError(message), "ValueError"));
}
const int raiseLine = __LINE__ - 2;

// Fails its one check, as 1.0 is not 2.0. The expected message gives column 16, the position of
// the operator counted from 0: two blanks, eight characters of "QOR_CHK(", five of "value" and one
// blank come before it. Indenting or renaming changes that number, and a line added between the
// check and valueCheckLine breaks the line number.
void failValueCheck() {
  const double value = 1.0;
  QOR_CHK(value == 2.0);
}
const int valueCheckLine = __LINE__ - 2;

// Both checks fail, and the second still runs after the first has failed, so two failures are
// reported from one body. The operators stand at columns 14 and 15 because "high" is one character
// longer than "low". The second check is expected on the line right after the first, and the
// constant below counts back three lines, so the layout has to stay as it is.
void failTwoChecks() {
  const double low = 1.0;
  const double high = 2.0;
  QOR_CHK(low > high);
  QOR_CHK(high < -3.5);
}
const int firstOfTwoChecksLine = __LINE__ - 3;

std::string valueCheckFailure() {
  return "failureOccurred " + checkMessage(__FILE__, valueCheckLine, 16, "value == 2.0") +
         " | value was 1.0";
}

// A hook that raises ValueError "from <notification> #<n>" at the chosen notification, the
// first `times` times it comes.
std::function<void(Notification)> raiseAt(Notification chosen, std::string label, int times) {
  // Shared, because std::function copies its target: the case's hook and the copy handed to the
  // recorder have to count the same raises.
  auto count = std::make_shared<int>(0);
  return [=](Notification notification) {
    if (notification == chosen && *count < times) {
      // Counted before the raise, which does not return. The first message therefore ends in "#1",
      // and with `times` at 1 the next such notification passes quietly.
      ++*count;
      raiseValueError("from " + label + " #" + std::to_string(*count));
    }
  };
}

std::function<void(Notification)> raiseAtAll(std::vector<std::pair<Notification, std::string>> at) {
  std::vector<std::function<void(Notification)>> hooks;
  for (const auto& [notification, label] : at) {
    // Each pair gets a counter of its own, so the numbers in the messages run separately for each
    // notification. The limit of 1000 is far above what a suite of two tests delivers, so these
    // hooks raise every time.
    hooks.push_back(raiseAt(notification, label, 1000));
  }
  return [hooks](Notification notification) {
    for (const auto& hook : hooks) {
      hook(notification);
    }
  };
}

// What left runSuite: "<type name>: <message>", "foreign: <what>", or empty.
std::string runSuiteAndDescribeLeaving() {
  // Own exceptions are described with their name, other standard ones by what(). Anything else is
  // not caught here and goes on to the test framework. An empty result means that runSuite
  // returned normally.
  try {
    qor::harness::runSuite(protocolSuite);
  } catch (const qor::runtime::Exception& e) {
    return std::string(e.name) + ": " + e.message;
  } catch (const std::exception& e) {
    return std::string("foreign: ") + e.what();
  }
  return {};
}

class RunProtocolTest : public HarnessFixture {
 protected:
  void SetUp() override {
    HarnessFixture::SetUp();
    // The steps write to the same log as the recorder, so a case checks the order of setup and
    // bodies against the notifications, not just that each of them happened.
    setupStep = [this] { log.push_back("setup"); };
    firstBody = [this] { log.push_back("body first"); };
    secondBody = [this] { log.push_back("body second"); };
  }
  void TearDown() override {
    // The steps are globals that outlive the fixture, and the lambdas hold its `this`. Left in
    // place, they would point to a destroyed object once the test is over.
    setupStep = nullptr;
    firstBody = nullptr;
    secondBody = nullptr;
    HarnessFixture::TearDown();
  }
};

struct ProtocolCase {
  std::string name;
  // Replaces the first test's body (after logging "body first") when set.
  std::function<void()> first;
  std::function<void(Notification)> hook;
  std::vector<std::string> expectedLog;
  std::string expectedLeaving;
  // 1 once a test has failed, otherwise 0. An exception that a formatter raises does not count as
  // a failed test: the cases where only suiteStarted, testStarted, testEnded or suiteEnded raises
  // expect 0, although the exception leaves the suite.
  std::int64_t expectedProgramResult;
};

// The cases differ in where an exception arises. One from a test's setup or body is captured and
// reported as a failure, and the next test runs. One from a formatter at testStarted lies outside
// the capture, so not even testEnded follows. Whatever leaves a test ends the suite's tests, but
// suiteEnded still comes.
std::vector<ProtocolCase> protocolCases() {
  const std::string failure = valueCheckFailure();
  // Follows the check's own lines when the recorder raises while hearing of the failed check: that
  // exception leaves the body, is captured like any other, and the report repeats the check's
  // lines with the exception added.
  const std::string captured =
      " | Unhandled exception: from failureOccurred #1 [ValueError] +trace";
  // Where several exceptions arise, the last one wins. With failureOccurred raising every time,
  // the failed check raises #1 inside the body, and the capture reports that and raises #2. This
  // one is held until testEnded has been delivered and then leaves, so "second" never starts and
  // the message ends in "#2". An exception from testEnded would replace it, and one from
  // suiteEnded would replace either.
  return {
      {"passing tests",
       nullptr,
       nullptr,
       {"suiteStarted protocol", "testStarted first", "setup", "body first",
        "testEnded protocol/first OK", "testStarted second", "setup", "body second",
        "testEnded protocol/second OK", "suiteEnded"},
       "",
       0},
      {"one failed check",
       failValueCheck,
       nullptr,
       {"suiteStarted protocol", "testStarted first", "setup", "body first", failure,
        "testEnded protocol/first FAILED", "testStarted second", "setup", "body second",
        "testEnded protocol/second OK", "suiteEnded"},
       "",
       1},
      {"two failed checks report separately",
       failTwoChecks,
       nullptr,
       {"suiteStarted protocol", "testStarted first", "setup", "body first",
        "failureOccurred " + checkMessage(__FILE__, firstOfTwoChecksLine, 14, "low > high") +
            " | low was 1.0 | high was 2.0",
        "failureOccurred " + checkMessage(__FILE__, firstOfTwoChecksLine + 1, 15, "high < -3.5") +
            " | high was 2.0",
        "testEnded protocol/first FAILED", "testStarted second", "setup", "body second",
        "testEnded protocol/second OK", "suiteEnded"},
       "",
       1},
      {"own exception with an empty message",
       [] { raiseValueError(""); },
       nullptr,
       {"suiteStarted protocol", "testStarted first", "setup", "body first",
        "failureOccurred Unhandled exception:  [ValueError] +trace",
        "testEnded protocol/first FAILED", "testStarted second", "setup", "body second",
        "testEnded protocol/second OK", "suiteEnded"},
       "",
       1},
      {"foreign std::exception",
       [] { throw std::runtime_error("disk on fire"); },
       nullptr,
       {"suiteStarted protocol", "testStarted first", "setup", "body first",
        "failureOccurred Unhandled exception: disk on fire [<foreign exception>]",
        "testEnded protocol/first FAILED", "testStarted second", "setup", "body second",
        "testEnded protocol/second OK", "suiteEnded"},
       "",
       1},
      {"foreign exception without a message",
       [] { throw 42; },
       nullptr,
       {"suiteStarted protocol", "testStarted first", "setup", "body first",
        "failureOccurred Unhandled exception:  [<foreign exception>]",
        "testEnded protocol/first FAILED", "testStarted second", "setup", "body second",
        "testEnded protocol/second OK", "suiteEnded"},
       "",
       1},
      {"suiteStarted raises: no test runs, suiteEnded still comes",
       nullptr,
       raiseAt(Notification::SuiteStarted, "suiteStarted", 1),
       {"suiteStarted protocol", "suiteEnded"},
       "ValueError: from suiteStarted #1",
       0},
      {"testStarted raises: no capture, no closing steps, no later test",
       nullptr,
       raiseAt(Notification::TestStarted, "testStarted", 1),
       {"suiteStarted protocol", "testStarted first", "suiteEnded"},
       "ValueError: from testStarted #1",
       0},
      {"failureOccurred raises once: the capture reports the check's lines again",
       failValueCheck,
       raiseAt(Notification::FailureOccurred, "failureOccurred", 1),
       {"suiteStarted protocol", "testStarted first", "setup", "body first", failure,
        failure + captured, "testEnded protocol/first FAILED", "testStarted second", "setup",
        "body second", "testEnded protocol/second OK", "suiteEnded"},
       "",
       1},
      {"failureOccurred raises every time: the capture's exception leaves after testEnded",
       failValueCheck,
       raiseAt(Notification::FailureOccurred, "failureOccurred", 1000),
       {"suiteStarted protocol", "testStarted first", "setup", "body first", failure,
        failure + captured, "testEnded protocol/first FAILED", "suiteEnded"},
       "ValueError: from failureOccurred #2",
       1},
      {"testEnded raises: the exception leaves the suite",
       nullptr,
       raiseAt(Notification::TestEnded, "testEnded", 1),
       {"suiteStarted protocol", "testStarted first", "setup", "body first",
        "testEnded protocol/first OK", "suiteEnded"},
       "ValueError: from testEnded #1",
       0},
      {"suiteEnded raises: its exception leaves",
       nullptr,
       raiseAt(Notification::SuiteEnded, "suiteEnded", 1),
       {"suiteStarted protocol", "testStarted first", "setup", "body first",
        "testEnded protocol/first OK", "testStarted second", "setup", "body second",
        "testEnded protocol/second OK", "suiteEnded"},
       "ValueError: from suiteEnded #1",
       0},
      {"capture raises: held through the closing steps, then leaves",
       [] { raiseValueError("from body"); },
       raiseAt(Notification::FailureOccurred, "failureOccurred", 1000),
       {"suiteStarted protocol", "testStarted first", "setup", "body first",
        "failureOccurred Unhandled exception: from body [ValueError] +trace",
        "testEnded protocol/first FAILED", "suiteEnded"},
       "ValueError: from failureOccurred #1",
       1},
      {"testEnded's exception replaces the held one",
       [] { raiseValueError("from body"); },
       raiseAtAll({{Notification::FailureOccurred, "failureOccurred"},
                   {Notification::TestEnded, "testEnded"}}),
       {"suiteStarted protocol", "testStarted first", "setup", "body first",
        "failureOccurred Unhandled exception: from body [ValueError] +trace",
        "testEnded protocol/first FAILED", "suiteEnded"},
       "ValueError: from testEnded #1",
       1},
      {"suiteEnded's exception replaces the one leaving the tests",
       [] { raiseValueError("from body"); },
       raiseAtAll({{Notification::FailureOccurred, "failureOccurred"},
                   {Notification::TestEnded, "testEnded"},
                   {Notification::SuiteEnded, "suiteEnded"}}),
       {"suiteStarted protocol", "testStarted first", "setup", "body first",
        "failureOccurred Unhandled exception: from body [ValueError] +trace",
        "testEnded protocol/first FAILED", "suiteEnded"},
       "ValueError: from suiteEnded #1",
       1},
  };
}

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of a dump
// of the struct's bytes.
void PrintTo(const ProtocolCase& c, std::ostream* os) { *os << c.name; }

class NotificationSequenceTest : public RunProtocolTest,
                                 public ::testing::WithParamInterface<ProtocolCase> {};

TEST_P(NotificationSequenceTest, FollowsTheProtocol) {
  const ProtocolCase& c = GetParam();
  addRecorder();
  recorder->hook = c.hook;
  if (c.first) {
    // The case's body replaces the one set in SetUp(), so the log entry has to be made here. It
    // comes before the call because the body may throw.
    firstBody = [this, first = c.first] {
      log.push_back("body first");
      first();
    };
  }
  EXPECT_EQ(runSuiteAndDescribeLeaving(), c.expectedLeaving);
  EXPECT_EQ(log, c.expectedLog);
  EXPECT_EQ(qor::runtime::programResult(), c.expectedProgramResult);
}

INSTANTIATE_TEST_SUITE_P(NotificationSequences, NotificationSequenceTest,
                         ::testing::ValuesIn(protocolCases()));

TEST_F(RunProtocolTest, SetupFailureFailsEachTestWithoutItsBody) {
  addRecorder();
  // Replaces the logging setup, so no "setup" appears in the log. The setup runs anew for each
  // test, so both tests fail with the same message and neither body is reached.
  setupStep = [] { raiseValueError("setup refused"); };
  EXPECT_EQ(runSuiteAndDescribeLeaving(), "");
  const std::vector<std::string> expected = {
      "suiteStarted protocol",
      "testStarted first",
      "failureOccurred Unhandled exception: setup refused [ValueError] +trace",
      "testEnded protocol/first FAILED",
      "testStarted second",
      "failureOccurred Unhandled exception: setup refused [ValueError] +trace",
      "testEnded protocol/second FAILED",
      "suiteEnded"};
  EXPECT_EQ(log, expected);
}

TEST_F(RunProtocolTest, LaterFormattersMissTheNotificationThatRaised) {
  auto first = addRecorder("A:");
  addRecorder("B:");
  // Formatters are told in the order they were added. "A:" raises at testStarted, so "B:" never
  // hears of that test, yet both hear suiteEnded, which is a delivery of its own.
  first->hook = raiseAt(Notification::TestStarted, "testStarted", 1);
  EXPECT_EQ(runSuiteAndDescribeLeaving(), "ValueError: from testStarted #1");
  const std::vector<std::string> expected = {"A:suiteStarted protocol", "B:suiteStarted protocol",
                                             "A:testStarted first", "A:suiteEnded", "B:suiteEnded"};
  EXPECT_EQ(log, expected);
}

TEST_F(RunProtocolTest, FiltersDecideWhichTestsRunTheirSetupAndBody) {
  struct SelectionCase {
    std::vector<std::string> filters;
    std::vector<std::string> expectedLog;
  };
  // A filter is matched against "<suite>::<test>", so "protocol::sec*" keeps "second" and drops
  // "first". A suite with no test left is still announced and closed, and its setup does not run.
  const std::vector<SelectionCase> cases = {
      {{"nothing"}, {"suiteStarted protocol", "suiteEnded"}},
      {{"protocol::sec*"},
       {"suiteStarted protocol", "testStarted second", "setup", "body second",
        "testEnded protocol/second OK", "suiteEnded"}},
      {{"other::*"}, {"suiteStarted protocol", "suiteEnded"}},
  };
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.filters.front());
    // The cases share one fixture, so each has to start with an empty log and a new recorder.
    // Otherwise the entries of the case before would stand in front of the expected ones.
    log.clear();
    harnessState().reset();
    recorder = nullptr;
    addRecorder();
    useFilters(c.filters);
    EXPECT_EQ(runSuiteAndDescribeLeaving(), "");
    EXPECT_EQ(log, c.expectedLog);
    EXPECT_EQ(qor::runtime::programResult(), 0);
  }
}

TEST_F(RunProtocolTest, EveryResultCarriesTheSuiteName) {
  std::vector<qor::harness::TestResult> results;
  struct ResultKeeper : qor::harness::OutputFormatter {
    explicit ResultKeeper(std::vector<qor::harness::TestResult>& kept) : kept(kept) {}
    void testEnded(const qor::harness::TestResult& result) override { kept.push_back(result); }
    std::vector<qor::harness::TestResult>& kept;
  };
  harnessState().appendFormatter(std::make_shared<ResultKeeper>(results));
  // One test passes and one fails, so the results can be told apart by their status as well as by
  // their name.
  secondBody = failValueCheck;
  runSuiteAndDescribeLeaving();
  ASSERT_EQ(results.size(), 2U);
  EXPECT_EQ(results[0].suiteName, "protocol");
  EXPECT_EQ(results[0].testName, "first");
  EXPECT_EQ(results[0].status, qor::harness::TestStatus::OK);
  EXPECT_EQ(results[1].suiteName, "protocol");
  EXPECT_EQ(results[1].testName, "second");
  EXPECT_EQ(results[1].status, qor::harness::TestStatus::FAILED);
}

TEST_F(RunProtocolTest, NullFormatterRaisesNilAccessDefect) {
  addRecorder();
  // Added after the recorder, which therefore hears suiteStarted before the delivery reaches the
  // null entry and raises. No test starts, and suiteEnded gets as far as the recorder in the same
  // way.
  harnessState().appendFormatter(nullptr);
  EXPECT_EQ(runSuiteAndDescribeLeaving(), "NilAccessDefect: cannot dispatch; dispatcher is nil");
  const std::vector<std::string> expected = {"suiteStarted protocol", "suiteEnded"};
  EXPECT_EQ(log, expected);
}

TEST_F(RunProtocolTest, FormatterAddedDuringADeliveryRaisesAssertionDefect) {
  addRecorder();
  // Adds a formatter only at suiteStarted. The list then keeps its length during suiteEnded, so
  // that delivery runs to its end and reaches the late recorder too.
  recorder->hook = [this](Notification notification) {
    if (notification == Notification::SuiteStarted) {
      addRecorder("late:");
    }
  };
  EXPECT_THAT(runSuiteAndDescribeLeaving(),
              ::testing::AllOf(::testing::StartsWith("AssertionDefect: "),
                               ::testing::EndsWith("(254, 11) `len(a) == L` the length of the seq "
                                                   "changed while iterating over it")));
  // Raised right after the step that grew the list; the late one hears only the suite's end.
  const std::vector<std::string> expected = {"suiteStarted protocol", "suiteEnded",
                                             "late:suiteEnded"};
  EXPECT_EQ(log, expected);
}

TEST_F(RunProtocolTest, CapturedExceptionHandsOverItsTracebackAndBodiesKeepNoFrame) {
  addRecorder();
  // The lambda has to stay on the line right after this one. It opens no frame, so its QOR_AT
  // marks the line in the frame that is current, the module's. The traceback is therefore expected
  // to show the body's line there, not that of the runSuite call.
  const int bodyLine = __LINE__ + 1;
  firstBody = [] { QOR_AT(raiseValueError("")); };
  {
    QOR_MODULE_FRAME("run_protocol_test");
    QOR_AT(qor::harness::runSuite(protocolSuite));
  }
  // The module frame at the body's line, then the raiser: nothing of the suite or the test.
  const std::string file = __FILE__;
  // Stops the test before the index below if there is no failure to look at. Only the first body
  // raises, so exactly one is expected.
  ASSERT_EQ(recorder->failures.size(), 1U);
  EXPECT_EQ(recorder->failures[0].exception->stackTrace,
            file + "(" + std::to_string(bodyLine) + ") run_protocol_test\n" + file + "(" +
                std::to_string(raiseLine) + ") raiseValueError\n");
}

TEST_F(RunProtocolTest, ProtocolStepsRunAtTheLineOfTheSuiteCall) {
  addRecorder();
  // The first body moves the module frame's line; the second test's start must not show it.
  firstBody = [] { QOR_AT(static_cast<void>(0)); };
  int testStartedCount = 0;
  recorder->hook = [&](Notification notification) {
    // The count goes up only for testStarted, as && skips the increment for other notifications.
    // The first test runs normally and its body moves the line; the raise comes at the start of
    // the second.
    if (notification == Notification::TestStarted && ++testStartedCount == 2) {
      raiseValueError("second start");
    }
  };
  int suiteCallLine = 0;
  try {
    QOR_MODULE_FRAME("run_protocol_test");
    // Taken right before the call, so that it names the very next line. It is declared outside the
    // try block because the handler compares it with the traceback.
    suiteCallLine = __LINE__ + 1;
    QOR_AT(qor::harness::runSuite(protocolSuite));
    // Without this, a suite that returned normally would skip the handler and the test would pass
    // without having checked anything.
    FAIL() << "runSuite returned";
  } catch (const ValueError& e) {
    ASSERT_FALSE(e.trace.empty());
    EXPECT_STREQ(e.trace.front().procname, "run_protocol_test");
    // The front entry is the module's frame. If the line set by the first body were still there,
    // it would show here in place of the line of the call.
    EXPECT_EQ(e.trace.front().line, suiteCallLine);
  }
}

TEST_F(RunProtocolTest, AbortOnErrorQuitsAfterEveryFormatterHeardTheFailure) {
  // Writes to stderr rather than to the fixture's log, because the suite runs in a child process
  // and a death test compares only the exit status and what the child wrote to stderr.
  struct StderrEcho : qor::harness::OutputFormatter {
    explicit StderrEcho(const char* label) : label(label) {}
    void failureOccurred(const qor::harness::Failure&) override {
      std::fprintf(stderr, "%s failureOccurred\n", label);
    }
    void testEnded(const qor::harness::TestResult&) override {
      std::fprintf(stderr, "%s testEnded\n", label);
    }
    void suiteEnded() override { std::fprintf(stderr, "%s suiteEnded\n", label); }
    const char* label;
  };
  harnessState().appendFormatter(std::make_shared<StderrEcho>("A"));
  harnessState().appendFormatter(std::make_shared<StderrEcho>("B"));
  Settings settings;
  settings.abortOnError = true;
  harnessState().useSettings(settings);
  firstBody = failValueCheck;
  // The two lines have to follow each other directly, which shows that the run does not quit
  // between formatters: B still hears of the failure after A. The process then exits with 1,
  // before testEnded or suiteEnded reaches either of them.
  EXPECT_EXIT(qor::harness::runSuite(protocolSuite), ::testing::ExitedWithCode(1),
              ::testing::AllOf(::testing::HasSubstr("A failureOccurred\nB failureOccurred\n"),
                               ::testing::Not(::testing::HasSubstr("testEnded")),
                               ::testing::Not(::testing::HasSubstr("suiteEnded"))));
}

}  // namespace
