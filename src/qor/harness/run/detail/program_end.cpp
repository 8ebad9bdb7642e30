// The checks of a test program's end, each giving at most one line on stderr.
#include "qor/harness/run/detail/program_end.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "qor/harness/report/detail/report_stream.hpp"
#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/harness/run/detail/settings_reader.hpp"
#include "qor/runtime/error_report.hpp"
#include "qor/runtime/exit.hpp"
#include "qor/runtime/frames.hpp"

namespace qor::harness {

namespace {

// Removes the premature-exit file, so that the runner can tell this end from a crash. Returns
// the line for stderr when the file cannot be removed, else "".
std::string removePrematureExitFile() {
  const Settings& settings = harnessState().settings();
  if (!settings.prematureExitFile || ::unlink(settings.prematureExitFile->c_str()) == 0 ||
      errno == ENOENT) {
    return {};
  }
  const int error = errno;
  return badValueLine("TEST_PREMATURE_EXIT_FILE", *settings.prematureExitFile,
                      std::string("cannot be removed: ") + std::strerror(error));
}

// The lines of the faults that the end found, "" when there are none.
std::string endFaults() {
  std::string lines = finishReport();
  lines += removePrematureExitFile();
  return lines;
}

}  // namespace

int endTestProgram(int programResult) {
  const std::string lines = endFaults();
  if (lines.empty()) {
    return programResult;
  }
  runtime::showErrorMessage2(lines);
  return 1;
}

void endProgramAtFirstFailure() {
  QOR_FRAME();
  const std::string lines = endFaults();
  if (!lines.empty()) {
    runtime::showErrorMessage2(lines);
  }
  QOR_AT(runtime::quit(1));
}

}  // namespace qor::harness
