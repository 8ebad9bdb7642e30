// endTestProgram: the checks of a normal end, each giving at most one line on stderr.
#include "qor/harness/run/detail/program_end.hpp"

#include <string>

#include "qor/harness/report/detail/report_stream.hpp"
#include "qor/harness/run/detail/run_settings.hpp"
#include "qor/runtime/error_report.hpp"

namespace qor::harness {

int endTestProgram(int programResult) {
  std::string lines = finishReport();
  lines += finishRunSettings();
  if (lines.empty()) {
    return programResult;
  }
  runtime::showErrorMessage2(lines);
  return 1;
}

}  // namespace qor::harness
