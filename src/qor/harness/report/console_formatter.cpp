// The console formatter's output. Failure details are never styled; the suite header and the
// status lines are written piece by piece when colour is on, without lock or flush. Names and
// failure lines come from tests: their control characters are escaped before they reach the
// terminal.
#include "qor/harness/report/console_formatter.hpp"

#include <cstdint>
#include <string>

#include "qor/harness/report/detail/line_writer.hpp"
#include "qor/harness/report/detail/summary_formatter.hpp"
#include "qor/harness/report/detail/terminal.hpp"
#include "qor/harness/report/detail/terminal_safe.hpp"
#include "qor/runtime/checked_write.hpp"
#include "qor/runtime/frames.hpp"
#include "qor/text/digitsutils.hpp"

namespace qor::harness {

namespace {

constexpr std::string_view FailureIndentation = "    ";
constexpr std::string_view StatusIndentation = "  ";
// Empty, but with a real address: stdio refuses null buffers even for zero bytes.
constexpr std::string_view NoIndentation = "";

constexpr ForegroundColor statusColor(TestStatus status) noexcept {
  switch (status) {
    case TestStatus::OK:
      return ForegroundColor::Green;
    case TestStatus::FAILED:
      return ForegroundColor::Red;
    case TestStatus::SKIPPED:
      return ForegroundColor::Yellow;
  }
  return ForegroundColor::Yellow;
}

}  // namespace

ConsoleOutputFormatter::ConsoleOutputFormatter(OutputLevel outputLevel, bool colorOutput,
                                               std::FILE* stream)
    : colorOutput_(colorOutput), outputLevel_(outputLevel), stream_(stream) {}

void ConsoleOutputFormatter::suiteStarted(std::string_view name) {
  QOR_FRAME();
  std::string escaped;
  const std::string_view suiteName = terminalSafe(name, escaped);
  if (colorOutput_) {
    QOR_AT(setStyle(stream_, {Style::Bright}));
    QOR_AT(setForegroundColor(stream_, ForegroundColor::Blue));
    QOR_AT(runtime::write(stream_, "\n[Suite] "));
    QOR_AT(resetAttributes(stream_));
    QOR_AT(runtime::write(stream_, suiteName));
    QOR_AT(resetAttributes(stream_));
    QOR_AT(runtime::write(stream_, "\n"));
  } else {
    QOR_AT(echoBinSafe({"\n[Suite] ", suiteName}, stream_));
  }
  inSuite_ = true;
}

void ConsoleOutputFormatter::testStarted(std::string_view /*testName*/) {
  QOR_FRAME();
  inTest_ = true;
}

void ConsoleOutputFormatter::failureOccurred(const Failure& failure) {
  QOR_FRAME();
  // The trace text ends in a line break, so an empty line follows it.
  if (failure.exception && !failure.exception->stackTrace.empty()) {
    QOR_AT(echoBinSafe({failure.exception->stackTrace}, stream_));
  }
  const std::string_view indentation = inSuite_ ? FailureIndentation : NoIndentation;
  std::string escaped;
  for (const std::string& line : failureLines(failure)) {
    QOR_AT(echoBinSafe({indentation, terminalSafe(line, escaped)}, stream_));
  }
}

void ConsoleOutputFormatter::attemptFailed(const TestResult& attempt) {
  QOR_FRAME();
  // Among the failure details, which it closes: printed whenever they are.
  const std::string_view indentation = inSuite_ ? FailureIndentation : NoIndentation;
  std::string line = "attempt ";
  text::addInt(line, static_cast<std::int64_t>(attempt.attempts));
  line += " failed; the test runs again";
  QOR_AT(echoBinSafe({indentation, line}, stream_));
}

void ConsoleOutputFormatter::testEnded(const TestResult& testResult) {
  QOR_FRAME();
  inTest_ = false;
  // A flaky test's status line closes the failures printed above it, as a failed test's does.
  const bool printed = outputLevel_ != OutputLevel::PRINT_NONE &&
                       (outputLevel_ == OutputLevel::PRINT_ALL ||
                        testResult.status == TestStatus::FAILED || testResult.flaky());
  if (!printed) {
    return;
  }
  const std::string_view indentation =
      testResult.suiteName.empty() ? NoIndentation : StatusIndentation;
  const std::string_view status =
      testResult.flaky() ? std::string_view("FLAKY") : statusText(testResult.status);
  std::string escaped;
  const std::string_view testName = terminalSafe(testResult.testName, escaped);
  const std::string time = showDurations_ ? " (" + secondsText(testResult.duration) + ")" : "";
  if (colorOutput_) {
    // The indentation lies inside the coloured span; the test name is plain.
    QOR_AT(setStyle(stream_, {Style::Bright}));
    QOR_AT(setForegroundColor(
        stream_, testResult.flaky() ? ForegroundColor::Magenta : statusColor(testResult.status)));
    QOR_AT(runtime::write(stream_, indentation));
    QOR_AT(runtime::write(stream_, "["));
    QOR_AT(runtime::write(stream_, status));
    QOR_AT(runtime::write(stream_, "] "));
    QOR_AT(resetAttributes(stream_));
    QOR_AT(runtime::write(stream_, testName));
    QOR_AT(runtime::write(stream_, time));
    QOR_AT(resetAttributes(stream_));
    QOR_AT(runtime::write(stream_, "\n"));
  } else {
    QOR_AT(echoBinSafe({indentation, "[", status, "] ", testName, time}, stream_));
  }
}

void ConsoleOutputFormatter::suiteEnded() {
  QOR_FRAME();
  inSuite_ = false;
}

std::shared_ptr<ConsoleOutputFormatter> newConsoleOutputFormatter(OutputLevel outputLevel,
                                                                  bool colorOutput) {
  QOR_FRAME();
  return std::make_shared<ConsoleOutputFormatter>(outputLevel, colorOutput);
}

std::shared_ptr<ConsoleOutputFormatter> defaultConsoleFormatter(const ConsoleSettings& settings) {
  QOR_FRAME();
  const bool color = QOR_AT(colorOutput(settings));
  OutputLevel level = QOR_AT(parseEnum(DefaultOutputLevelText));
  if (settings.outputLevel) {
    // Not caught here: an unknown level ends the harness's initialisation.
    level = QOR_AT(parseEnum(*settings.outputLevel));
  }
  std::shared_ptr<ConsoleOutputFormatter> formatter =
      QOR_AT(newConsoleOutputFormatter(level, color));
  formatter->showDurations(settings.showDurations);
  return formatter;
}

}  // namespace qor::harness
