// The formatters the settings ask for, each built from the settings value alone, the report files
// by their registered formats; and the failures outside any test, kept for the report files.
#include "qor/harness/run/detail/setting_formatters.hpp"

#include <unistd.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qor/harness/check/operand_text.hpp"
#include "qor/harness/report/detail/file_formats.hpp"
#include "qor/harness/report/detail/report_file.hpp"
#include "qor/harness/report/detail/summary_formatter.hpp"
#include "qor/harness/run/detail/exact_selector.hpp"
#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/harness/run/detail/run_progress.hpp"
#include "qor/harness/run/detail/setting_table.hpp"
#include "qor/runtime/error_report.hpp"
#include "qor/runtime/exit.hpp"

namespace qor::harness {

namespace {

struct FailureOutsideTests {
  std::string message;  // its first line
  std::string text;     // its lines as the console shows them
};

// Never destroyed: a static destructor may report a failure.
std::vector<FailureOutsideTests>& failuresOutsideTests() {
  static auto* const failures = new std::vector<FailureOutsideTests>;
  return *failures;
}

// A report file that cannot be written fails the run: one line on stderr, status 1.
void reportCannotBeWritten(std::string_view title, const std::string& path,
                           const std::string& reason) {
  std::string line = "Error: cannot write the ";
  line += title;
  line += " report ";
  ValueText(&line).quoted(path);
  line += ": ";
  line += reason;
  line += '\n';
  runtime::showErrorMessage2(line);
  runtime::setProgramResult(1);
}

// Stands until the run's own placeholder replaces it.
constexpr std::string_view NotStarted = "the run ended before its tests started";

// What reruns one test alone, as this program is told it: the exact selector's flag where the
// command line takes flags, else its variable, as a shell takes it before the program's name.
std::string rerunPrefix(CommandLineStyle style) {
  constexpr std::string_view Exact = "QORTEST_EXACT";
  if (style == CommandLineStyle::Flags) {
    for (const SettingDefinition& setting : settingTable()) {
      if (setting.name == Exact) {
        return "--" + flagName(setting) + "=";
      }
    }
  }
  return std::string(Exact) + "=";
}

// The report of each file the settings name; told of a failed write, or not.
std::vector<std::shared_ptr<FileReport>> reportsOf(const Settings& settings, bool toldOfFailures) {
  std::vector<std::shared_ptr<FileReport>> reports;
  for (const ReportFile& file : settings.reportFiles) {
    const FileFormat* const format = fileFormat(file.format);
    if (format == nullptr) {
      continue;  // the table names only registered formats
    }
    const std::string_view title = format->title;
    FileReport::WriteFailed writeFailed;
    if (toldOfFailures) {
      writeFailed = [title](const std::string& path, const std::string& reason) {
        reportCannotBeWritten(title, path, reason);
      };
    }
    reports.push_back(format->create(file.path, std::move(writeFailed)));
  }
  return reports;
}

}  // namespace

std::vector<std::shared_ptr<FileReport>> makeSettingReports(const Settings& settings) {
  std::vector<std::shared_ptr<FileReport>> reports = reportsOf(settings, true);
  for (const std::shared_ptr<FileReport>& report : reportsOf(settings, false)) {
    report->failureOutsideTests(NotStarted, std::string(NotStarted) + '\n');
    report->writeAhead(FileReport::Ahead::Placeholder);
  }
  for (const std::shared_ptr<FileReport>& report : reports) {
    for (const FailureOutsideTests& failure : failuresOutsideTests()) {
      report->failureOutsideTests(failure.message, failure.text);
    }
  }
  return reports;
}

bool reportsTakeStandardOutput(const Settings& settings) {
  for (const ReportFile& file : settings.reportFiles) {
    const ReportTarget target = reportTarget(file.path);
    if (target.kind == ReportTarget::Kind::Descriptor && target.descriptor == STDOUT_FILENO) {
      return true;
    }
  }
  return false;
}

void attachSettingFormatters(const Settings& settings,
                             std::vector<std::shared_ptr<FileReport>> reports) {
  // Behind the console report, which ensureInitialized has put in front already.
  HarnessState& state = harnessState();
  for (std::shared_ptr<FileReport>& report : reports) {
    state.appendFormatter(std::move(report));
  }
  const bool color = colorOutput(settings.console);
  startProgress(settings, color);
  // The report would end with a summary on standard output, which a report file takes.
  if (reportsTakeStandardOutput(settings)) {
    return;
  }
  if (settings.slowestTests) {
    state.appendFormatter(std::make_shared<SlowestTests>(color, *settings.slowestTests));
  }
  switch (settings.summary) {
    case Summary::Off:
      break;
    case Summary::Line:
    case Summary::LineWithChecks:
      state.appendFormatter(
          std::make_shared<SummaryFormatter>(settings.summary == Summary::LineWithChecks));
      break;
    case Summary::Closing:
      state.appendFormatter(std::make_shared<ClosingSummary>(
          ClosingSummaryView{color, [prefix = rerunPrefix(settings.commandLine)](
                                        std::string_view suiteName, std::string_view testName) {
                               return prefix + exactSelector(suiteName, testName);
                             }}));
      break;
  }
}

void writeRefusedReports(const Settings& settings, std::string_view line) {
  const std::string_view message = line.substr(0, line.find('\n'));
  for (const std::shared_ptr<FileReport>& report : reportsOf(settings, false)) {
    report->failureOutsideTests(message, line);
    report->writeAhead(FileReport::Ahead::Whole);
  }
}

void recordFailureOutsideTests(const Failure& failure) {
  const std::vector<std::string> lines = failureLines(failure);
  FailureOutsideTests& kept = failuresOutsideTests().emplace_back(
      FailureOutsideTests{failure.check   ? checkFailureLine(*failure.check)
                          : lines.empty() ? std::string()
                                          : lines.front(),
                          failureText(failure, lines)});
  for (const std::shared_ptr<OutputFormatter>& formatter : harnessState().formatters()) {
    if (auto* const report = dynamic_cast<FileReport*>(formatter.get())) {
      report->failureOutsideTests(kept.message, kept.text);
    }
  }
}

}  // namespace qor::harness
