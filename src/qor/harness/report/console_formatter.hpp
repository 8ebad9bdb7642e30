// The console report: a header per suite, the failure details as they are reported, and one
// status line per test as the output level allows, bold and coloured when colour is on, and with
// the test's time at its end when asked.
// Unstyled lines go through echoBinSafe (errors ignored); styled pieces go through the checked
// write, so a failing stream raises IOError out of the operation.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qor/harness/report/console_settings.hpp"
#include "qor/harness/report/output_formatter.hpp"

namespace qor::harness {

class ConsoleOutputFormatter : public OutputFormatter {
 public:
  // Writes to stream, standard output unless a caller wants the report elsewhere.
  ConsoleOutputFormatter(OutputLevel outputLevel, bool colorOutput, std::FILE* stream = stdout);

  void suiteStarted(std::string_view suiteName) override;
  void testStarted(std::string_view testName) override;
  void failureOccurred(const Failure& failure) override;
  void attemptFailed(const TestResult& attempt) override;
  void testEnded(const TestResult& testResult) override;
  void suiteEnded() override;

  bool colorOutput() const noexcept { return colorOutput_; }
  OutputLevel outputLevel() const noexcept { return outputLevel_; }
  bool inSuite() const noexcept { return inSuite_; }
  bool inTest() const noexcept { return inTest_; }
  // Whether each status line ends with the test's time, " (0.004 s)"; off unless set. Set it
  // before the run: the formatter's events are not synchronised with the setter.
  bool showsDurations() const noexcept { return showDurations_; }
  void showDurations(bool show) noexcept { showDurations_ = show; }

 private:
  bool colorOutput_;
  OutputLevel outputLevel_;
  // Decides the indentation of failure details.
  bool inSuite_ = false;
  // No output depends on it; kept for formatters that look at the state.
  bool inTest_ = false;
  bool showDurations_ = false;
  std::FILE* stream_;
};

// A new console formatter with the two settings; prints nothing.
std::shared_ptr<ConsoleOutputFormatter> newConsoleOutputFormatter(OutputLevel outputLevel,
                                                                  bool colorOutput);

// The formatter the harness registers on first use: colour from colorOutput, then the level
// from DefaultOutputLevelText and the settings' output level, and the times on the status lines
// when the settings ask. Raises ValueError for an unknown level.
std::shared_ptr<ConsoleOutputFormatter> defaultConsoleFormatter(const ConsoleSettings& settings);

}  // namespace qor::harness
