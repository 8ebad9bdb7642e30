// Retries in one process, against a formatter that logs the events: a failed attempt is heard
// with attemptFailed and runs again afresh, a test that passes on a retry ends OK and flaky and
// is counted so, one that fails every attempt ends FAILED with every attempt's failures, and
// QORTEST_FLAKY_FAILS makes a flaky test fail the run.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/harness/run/detail/run_order.hpp"
#include "qor/harness/run/detail/suite_run.hpp"
#include "qor/harness/unittest.hpp"
#include "qor/runtime/exit.hpp"
#include "support/harness_fixture.hpp"

namespace {
// Apart from the other files of the folder, which share one unity build.
namespace retries {

using qor::harness::harnessState;
using qor::harness::RunSummary;
using qor::harness::Settings;
using qor::harness::TestResult;
using qor::harness::TestStatus;

// The attempts that fail before one passes; each run of the body counts one.
int failingAttempts = 0;
int attemptsRun = 0;

QOR_SUITE(retriedSuite, "retried") {}
QOR_TEST(retriedSuite, "passes after failing") {
  ++attemptsRun;
  QOR_CHK(attemptsRun > failingAttempts);
}

class EventLog : public qor::harness::OutputFormatter {
 public:
  void testStarted(std::string_view name) override {
    events.push_back("start " + std::string(name));
  }
  void failureOccurred(const qor::harness::Failure&) override { events.emplace_back("failure"); }
  void attemptFailed(const TestResult& attempt) override {
    events.push_back("attempt " + std::to_string(attempt.attempts) + " " +
                     std::string(statusText(attempt.status)));
  }
  void testEnded(const TestResult& result) override {
    events.push_back("end " + std::string(statusText(result.status)) + " after " +
                     std::to_string(result.attempts) + (result.flaky() ? " flaky" : ""));
  }
  std::vector<std::string> events;
};

class RetriesTest : public qor::harness::testing_support::HarnessFixture {
 protected:
  RunSummary run(std::uint64_t retries, int failing, bool flakyFails = false) {
    Settings settings;
    settings.retries = retries;
    settings.flakyFails = flakyFails;
    harnessState().useSettings(settings);
    failingAttempts = failing;
    attemptsRun = 0;
    log_ = std::make_shared<EventLog>();
    harnessState().appendFormatter(log_);
    RunSummary tally;
    qor::harness::runPlannedSuite({&retriedSuite, qor::harness::testsInRunOrder(retriedSuite)},
                                  tally);
    return tally;
  }
  std::vector<std::string> events() const { return log_->events; }

 private:
  std::shared_ptr<EventLog> log_;
};

TEST_F(RetriesTest, APassOnARetryIsFlakyAndPasses) {
  const RunSummary tally = run(2, 1);
  EXPECT_EQ(events(), (std::vector<std::string>{"start passes after failing", "failure",
                                                "attempt 1 FAILED", "end OK after 2 flaky"}));
  EXPECT_EQ(attemptsRun, 2);
  EXPECT_EQ(tally.passed, 1U);
  EXPECT_EQ(tally.flaky, 1U);
  EXPECT_EQ(tally.failed, 0U);
  EXPECT_EQ(qor::runtime::programResult(), 0);
}

TEST_F(RetriesTest, AFlakyTestFailsTheRunWhenAsked) {
  const RunSummary tally = run(1, 1, true);
  EXPECT_EQ(tally.flaky, 1U);
  EXPECT_EQ(qor::runtime::programResult(), 1);
}

TEST_F(RetriesTest, FailingEveryAttemptFailsWithEachAttemptsFailures) {
  const RunSummary tally = run(2, 5);
  EXPECT_EQ(events(), (std::vector<std::string>{"start passes after failing", "failure",
                                                "attempt 1 FAILED", "failure", "attempt 2 FAILED",
                                                "failure", "end FAILED after 3"}));
  EXPECT_EQ(attemptsRun, 3);
  EXPECT_EQ(tally.failed, 1U);
  EXPECT_EQ(tally.flaky, 0U);
  EXPECT_EQ(qor::runtime::programResult(), 1);
}

TEST_F(RetriesTest, NoRetriesNoSecondAttempt) {
  const RunSummary tally = run(0, 1);
  EXPECT_EQ(events(), (std::vector<std::string>{"start passes after failing", "failure",
                                                "end FAILED after 1"}));
  EXPECT_EQ(tally.failed, 1U);
  // A pass at once is no flake.
  EXPECT_EQ(run(3, 0).flaky, 0U);
  EXPECT_EQ(events(), (std::vector<std::string>{"start passes after failing", "end OK after 1"}));
}

}  // namespace retries
}  // namespace
