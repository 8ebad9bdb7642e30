// The one progress line of the program.
#include "qor/harness/run/detail/run_progress.hpp"

#include <signal.h>

#include <cstdio>

#include "qor/harness/report/detail/terminal.hpp"
#include "qor/harness/run/detail/setting_formatters.hpp"
#include "qor/runtime/signals.hpp"

namespace qor::harness {

namespace {

// Never destroyed: a static destructor may still deliver an event.
ProgressLine* progress = nullptr;

// A fatal signal's report goes to standard error, most often the terminal that shows the line:
// the line goes first, and the report follows as it would without it.
void eraseThenReport(int sig) {
  if (progress != nullptr) {
    progress->eraseAtSignal();
  }
  runtime::signalHandler(sig);
}

}  // namespace

void startProgress(const Settings& settings, bool color) {
  if (progress == nullptr && settings.progressDelay && isatty(stdout) &&
      !reportsTakeStandardOutput(settings)) {
    progress = new ProgressLine(stdout, color, *settings.progressDelay);
    for (const int sig : {SIGINT, SIGSEGV, SIGABRT, SIGFPE, SIGILL}) {
      runtime::installReportHandler(sig, eraseThenReport);
    }
  }
}

ProgressLine* progressLine() noexcept { return progress; }

std::string progressName(std::string_view suiteName, std::string_view testName) {
  if (suiteName.empty()) {
    return std::string(testName);
  }
  std::string name(suiteName);
  name += "::";
  name += testName;
  return name;
}

}  // namespace qor::harness
