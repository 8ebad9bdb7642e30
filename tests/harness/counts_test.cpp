// Counting checks: every form counts once each time it is evaluated, on any thread and in every
// run of a body; the count reaches the test's result, the run's summary line and the JUnit report,
// with the test's tags beside it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "qor/harness/report/detail/junit_formatter.hpp"
#include "qor/harness/report/detail/summary_formatter.hpp"
#include "qor/harness/unittest.hpp"
#include "support/harness_fixture.hpp"

namespace {

using qor::harness::testing_support::HarnessFixture;

class CountsTest : public HarnessFixture {};

// Each body runs through the harness by way of failuresOf, and the count is then read from the
// result the recorder received, not from the macros themselves.
TEST_F(CountsTest, EachEvaluatedCheckCountsOnce) {
  struct Case {
    const char* name;
    std::function<void()> body;
    std::uint64_t checks;
  };
  // The expected number is how many checks were evaluated, not how many are written. The loop has
  // one check and counts 5.
  const std::vector<Case> cases = {
      {"no check", [] {}, 0},
      {"every form, passing",
       [] {
         QOR_CHK(1 == 1);
         QOR_REQUIRE(true);
         QOR_CHK_FALSE(1 == 2);
         QOR_CHK_NEAR(1.0, 1.0, 0.0);
         QOR_CHK_THAT(std::string("abc"), StartsWith("a"));
         QOR_CHK_RAISES(throw std::runtime_error("x"), std::runtime_error);
         QOR_CHK_NO_RAISE(static_cast<void>(0));
       },
       7},
      {"failing checks count too",
       [] {
         // A failed QOR_CHK does not end the body, so the check after it is evaluated as well and
         // the total is 2.
         QOR_CHK(1 == 2);
         QOR_CHK_FALSE(true);
       },
       2},
      {"a check in a loop counts each time",
       [] {
         for (int i = 0; i < 5; ++i) {
           QOR_CHK(i >= 0);
         }
       },
       5},
      {"a failed QOR_REQUIRE counts, what it skips does not",
       [] {
         // A failed QOR_REQUIRE ends the body here, so the count stays at 1.
         QOR_REQUIRE(false);
         QOR_CHK(true);
       },
       1},
      {"checks on another thread count",
       [] {
         std::thread other([] {
           QOR_CHK(true);
           QOR_CHK(true);
         });
         // The join comes before the body ends, so both checks of the other thread are in before
         // the result is made: 2 there and 1 here give 3. Destroying a thread that is still
         // joinable would end the program.
         other.join();
         QOR_CHK(true);
       },
       3},
      {"every run of the body counts",
       [] {
         // The body runs once for each section, so this check counts twice and each section's own
         // check once: 2 + 1 + 1 = 4.
         QOR_CHK(true);
         QOR_SECTION("a") { QOR_CHK(true); }
         QOR_SECTION("b") { QOR_CHK(true); }
       },
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The returned failures are ignored on purpose: some bodies fail by design, and only the
    // number of checks matters here.
    failuresOf(c.body);
    // Guards back() below, which needs at least one result. The last one belongs to the body that
    // has just run.
    ASSERT_FALSE(recorder->results.empty());
    EXPECT_EQ(recorder->results.back().checks, c.checks);
  }
}

// The failed count is shown even at zero, whereas the skipped count appears only when it is above
// zero. The checks depend on the flag alone, so "0 checks" is printed when asked for.
TEST(SummaryLine, GivesTheChecksWhenAsked) {
  struct Case {
    std::size_t passed, failed, skipped;
    std::uint64_t checks;
    bool withChecks;
    std::string line;
  };
  const std::vector<Case> cases = {
      {3, 1, 0, 12, false, "3 passed, 1 failed"},
      {3, 1, 0, 12, true, "3 passed, 1 failed, 12 checks"},
      {3, 0, 2, 0, true, "3 passed, 0 failed, 2 skipped, 0 checks"},
      {0, 0, 0, 0, false, "0 passed, 0 failed"},
  };
  for (const Case& c : cases) {
    qor::harness::RunSummary summary;
    summary.passed = c.passed;
    summary.failed = c.failed;
    summary.skipped = c.skipped;
    summary.checks = c.checks;
    EXPECT_EQ(qor::harness::summaryLine(summary, c.withChecks), c.line);
  }
}

TEST(JunitCounts, AssertionsAndTagsStandOnTheCasesAndSuites) {
  // The report is read back through document(), so the path does not have to exist.
  qor::harness::JunitFormatter junit("/nonexistent/report.xml");
  junit.suiteStarted("s");
  junit.testStarted("tagged");
  // The 3 is the number of checks, reported as assertions, and the list after it holds the tags.
  qor::harness::TestResult tagged{"s", "tagged",         qor::harness::TestStatus::OK, {}, "",
                                  3,   {"fast", ".slow"}};
  junit.testEnded(tagged);
  junit.testStarted("failed");
  qor::harness::Failure failure;
  failure.messages = {"broke"};
  // Sent between testStarted and testEnded, as in a real run, so the failure ends up inside this
  // test's element.
  junit.failureOccurred(failure);
  junit.testEnded(
      qor::harness::TestResult{"s", "failed", qor::harness::TestStatus::FAILED, {}, "", 4, {"io"}});
  junit.testStarted("plain");
  junit.testEnded(qor::harness::TestResult{"s", "plain", qor::harness::TestStatus::OK, {}, "", 0});
  junit.suiteEnded();
  const std::string document = junit.document();
  // The total is the sum over the three cases, 3 + 4 + 0 = 7. The failed message counts under
  // failures and leaves errors at 0.
  EXPECT_NE(document.find("<testsuites tests=\"3\" failures=\"1\" errors=\"0\" skipped=\"0\" "
                          "assertions=\"7\""),
            std::string::npos)
      << document;
  EXPECT_NE(document.find("<testsuite name=\"s\" tests=\"3\" failures=\"1\" errors=\"0\" "
                          "skipped=\"0\" assertions=\"7\""),
            std::string::npos)
      << document;
  // Each tag becomes a property of its own, in the order given, and a leading dot is kept.
  EXPECT_NE(document.find("<testcase name=\"tagged\" classname=\"s\" assertions=\"3\" time=\""
                          "0.000000\">\n      <properties>\n"
                          "        <property name=\"tag\" value=\"fast\"/>\n"
                          "        <property name=\"tag\" value=\".slow\"/>\n"
                          "      </properties>\n    </testcase>\n"),
            std::string::npos)
      << document;
  // The properties element comes before the failure element within a case.
  EXPECT_NE(document.find("<testcase name=\"failed\" classname=\"s\" assertions=\"4\" time=\""
                          "0.000000\">\n      <properties>\n"
                          "        <property name=\"tag\" value=\"io\"/>\n"
                          "      </properties>\n      <failure message=\"broke\">"),
            std::string::npos)
      << document;
  // With neither tags nor a failure the element closes itself, but assertions="0" is still
  // written.
  EXPECT_NE(document.find("<testcase name=\"plain\" classname=\"s\" assertions=\"0\" time=\""
                          "0.000000\"/>\n"),
            std::string::npos)
      << document;
}

}  // namespace
