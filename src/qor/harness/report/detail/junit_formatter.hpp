// A formatter that writes the run as a JUnit XML report, in the form Jenkins, GitLab, xunit-viewer
// and junit2json read: <testsuites> with the totals, one <testsuite> per suite run, one
// <testcase> per test that ran, with <failure>, <error> or <skipped/>. The file is written whole
// at the end of each run (and at an abort), to a temporary file in the same directory renamed
// over the path, so that a reader never sees half a file.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "qor/harness/report/output_formatter.hpp"

namespace qor::harness {

class JunitFormatter final : public OutputFormatter {
 public:
  explicit JunitFormatter(std::string path);

  void suiteStarted(std::string_view suiteName) override;
  void testStarted(std::string_view testName) override;
  // Also writes the report at once when the abort setting is on: the process ends here.
  void failureOccurred(const Failure& failure) override;
  void testEnded(const TestResult& testResult) override;
  void suiteEnded() override;
  // Writes the report; a path that cannot be written gives one line on stderr and status 1.
  void runEnded(const RunSummary& summary) override;

  // The document for what has been heard so far, the running suite and test included.
  std::string document() const;

 private:
  // What a <failure> or <error> element says in its attributes.
  struct Problem {
    std::string type;  // the exception's type name; empty for a failed check
    std::string message;
  };
  struct Case {
    std::string name;
    TestStatus status = TestStatus::OK;
    std::chrono::nanoseconds duration{0};
    std::optional<Problem> failure;  // from the first failed check
    std::optional<Problem> error;    // from the first captured exception
    std::string failureText;         // every failure line the test reported, oldest first
    std::chrono::steady_clock::time_point started;
  };
  struct SuiteRun {
    std::string name;
    std::string timestamp;
    std::vector<Case> cases;
    std::chrono::nanoseconds duration{0};
    std::chrono::steady_clock::time_point started;
  };

  void write() const;

  std::string path_;
  std::string hostname_;
  std::vector<SuiteRun> suites_;
  std::optional<SuiteRun> runningSuite_;
  std::optional<Case> runningCase_;
  std::chrono::nanoseconds wallTime_{0};
};

// Seconds with six decimals, as "0.000123".
std::string junitSeconds(std::chrono::nanoseconds duration);

}  // namespace qor::harness
