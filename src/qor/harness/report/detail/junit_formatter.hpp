// A formatter that writes the run as a JUnit XML report, in the form Jenkins, GitLab, xunit-viewer
// and junit2json read: <testsuites> with the totals, one <testsuite> per suite run, one
// <testcase> per test that ran, with <failure>, <error> or <skipped/>. A test run again
// (QORTEST_RETRIES) has its other attempts as Maven Surefire writes them: a flaky test's failed
// ones as <flakyFailure>/<flakyError>, a failed test's later ones as <rerunFailure>/<rerunError>,
// each with its text in <stackTrace>. Each testcase and testsuite
// gives the checks evaluated as `assertions`, and a tagged test's tags stand as properties,
// <property name="tag" value="fast"/>.
//
// The file is written three times at most, and once more for each failure outside any test that
// comes after the whole report. When the first run starts, a report in which every selected test
// is an error ("the run ended before this test finished") replaces any older one, so that a run
// that dies never leaves a report claiming success. The whole report is written once after the
// last run (or at the first failure under the abort setting), so that a run with many
// repetitions costs time linear in its tests.
//
// Failures outside any test (a static initialiser, a static destructor, an exit handler) stand
// in a suite of their own, "(outside any test)", as one failed test case of that name; one that
// comes after the whole report was written writes it again, so that the report never says less
// than the exit status.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qor/harness/report/detail/file_report.hpp"

namespace qor::harness {

class JunitFormatter final : public FileReport {
 public:
  explicit JunitFormatter(std::string path, WriteFailed writeFailed = {});

  void runStarted(const RunStart& runStart) override;
  void suiteStarted(std::string_view suiteName) override;
  void testStarted(std::string_view testName) override;
  void failureOccurred(const Failure& failure) override;
  void attemptFailed(const TestResult& attempt) override;
  void testEnded(const TestResult& testResult) override;
  void suiteEnded() override;
  void runEnded(const RunSummary& summary) override;

  void failureOutsideTests(std::string_view message, std::string_view text) override;

  // The document for what has been heard so far, the running suite and test included.
  std::string document() const override;

 private:
  // What a <failure>, <error> or <skipped> element says in its attributes.
  struct Problem {
    std::string type;  // the exception's type name; empty for a failed check
    std::string message;
  };
  // A failed attempt of a test that ran again.
  struct Attempt {
    std::optional<Problem> failure;
    std::optional<Problem> error;
    std::string failureText;
  };
  struct Case {
    std::string name;
    TestStatus status = TestStatus::OK;
    std::chrono::nanoseconds duration{0};
    std::optional<Problem> failure;  // from the first failed check
    std::optional<Problem> error;    // from the first captured exception
    std::string failureText;         // every failure line the test reported, oldest first
    std::string skipReason;
    std::uint64_t checks = 0;
    std::vector<std::string> tags;
    MonotonicClock::time_point started;
    // A flaky test's failed attempts (flakyFailure, flakyError); a failed test's attempts after
    // the first (rerunFailure, rerunError), the first standing in failure and error.
    std::vector<Attempt> attempts;
  };
  struct SuiteRun {
    std::string name;
    std::string timestamp;
    std::vector<Case> cases;
    std::chrono::nanoseconds duration{0};
    MonotonicClock::time_point started;
  };

  std::string documentOf(const std::vector<SuiteRun>& suites) const;
  // Each attempt as a <kindFailure>, or a <kindError> when it raised or died; kind is "flaky" or
  // "rerun".
  static void appendAttempts(std::string& out, const std::vector<Attempt>& attempts,
                             std::string_view kind);

  std::string hostname_;
  std::vector<SuiteRun> suites_;
  std::optional<SuiteRun> runningSuite_;
  std::optional<Case> runningCase_;
  // The failures outside any test, as a suite of one case.
  std::optional<SuiteRun> outside_;
  std::chrono::nanoseconds wallTime_{0};
  // The whole report has been written: a failure outside any test writes it again.
  bool written_ = false;
};

// The JUnit report to `path`, for the registry of file formats.
std::shared_ptr<FileReport> makeJunitReport(std::string path, FileReport::WriteFailed writeFailed);

// Seconds with six decimals, as "0.000123".
std::string junitSeconds(std::chrono::nanoseconds duration);

}  // namespace qor::harness
