// attachSettingFormatters: each formatter built from the settings value alone, the report files
// by their registered formats; and the failures outside any test, kept for the report files.
#include "qor/harness/run/detail/setting_formatters.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qor/harness/check/operand_text.hpp"
#include "qor/harness/report/detail/file_formats.hpp"
#include "qor/harness/report/detail/summary_formatter.hpp"
#include "qor/harness/run/detail/exact_selector.hpp"
#include "qor/harness/run/detail/harness_state.hpp"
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

}  // namespace

void attachSettingFormatters(const Settings& settings) {
  // Behind the console report, which ensureInitialized has put in front already.
  HarnessState& state = harnessState();
  for (const ReportFile& file : settings.reportFiles) {
    const FileFormat* const format = fileFormat(file.format);
    if (format == nullptr) {
      continue;  // the table names only registered formats
    }
    const std::string_view title = format->title;
    std::shared_ptr<FileReport> report =
        format->create(file.path, [title](const std::string& path, const std::string& reason) {
          reportCannotBeWritten(title, path, reason);
        });
    for (const FailureOutsideTests& failure : failuresOutsideTests()) {
      report->failureOutsideTests(failure.message, failure.text);
    }
    state.appendFormatter(std::move(report));
  }
  const bool color = colorOutput(settings.console);
  if (settings.slowestTests) {
    state.appendFormatter(std::make_shared<SlowestTests>(color, *settings.slowestTests));
  }
  switch (settings.summary) {
    case Summary::None:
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
