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
#include "qor/harness/run/detail/harness_state.hpp"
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
  if (settings.summary) {
    state.appendFormatter(std::make_shared<SummaryFormatter>(settings.summaryChecks));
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
