// A formatter that writes the run as a TAP version 13 report, in the form prove, TAP::Parser and
// tap-parser read: the plan first (the selection is known when the run starts), then one
// "ok"/"not ok" line per test named suite::test, "# SKIP" with the reason for a skipped test,
// and after a failed test a YAML block with its failure lines. A test run again (QORTEST_RETRIES)
// is followed by a comment: "# flaky: passed on attempt N", or "# failed on each of N attempts".
//
// The placeholder written when the first run starts holds the plan and "Bail out!", so that a
// run that dies leaves a report that a consumer reads as failed. The whole report is written
// after the last run, or at the first failure under the abort setting, where it ends in
// "Bail out!". A failure outside any test ends the report in "Bail out!" too, after comment
// lines that hold its text, so that the report never says less than the exit status.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "qor/harness/report/detail/file_report.hpp"

namespace qor::harness {

class TapFormatter final : public FileReport {
 public:
  explicit TapFormatter(std::string path, WriteFailed writeFailed = {});

  void runStarted(const RunStart& runStart) override;
  void suiteStarted(std::string_view suiteName) override;
  void testStarted(std::string_view testName) override;
  void failureOccurred(const Failure& failure) override;
  void testEnded(const TestResult& testResult) override;
  void runEnded(const RunSummary& summary) override;
  void failureOutsideTests(std::string_view message, std::string_view text) override;

  std::string document() const override;

 private:
  // The failures of the running test.
  struct Problems {
    std::string message;  // the first failure's first line
    std::string text;     // every failure line, oldest first
    bool error = false;   // an exception or a death, not only failed checks
  };

  std::uint64_t plan_ = 0;
  std::uint64_t number_ = 0;  // of the last test line
  std::string suiteName_;
  std::string testName_;
  bool testRunning_ = false;
  Problems problems_;
  // The test lines so far, with their YAML blocks.
  std::string body_;
  std::string bailOut_;         // why the run stopped early; empty while it goes on
  std::string outsideMessage_;  // the first failure outside any test's first line
  std::string outsideText_;     // the lines of every failure outside any test
  bool written_ = false;
};

// The TAP report to `path`, for the registry of file formats.
std::shared_ptr<FileReport> makeTapReport(std::string path, FileReport::WriteFailed writeFailed);

}  // namespace qor::harness
