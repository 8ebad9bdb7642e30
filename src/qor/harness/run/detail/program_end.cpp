// The checks of a test program's end, each giving at most one line on stderr, and the last exit
// handler, which keeps a failure reported after the end from passing.
#include "qor/harness/run/detail/program_end.hpp"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "qor/harness/report/detail/report_stream.hpp"
#include "qor/harness/run/detail/forked_failures.hpp"
#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/harness/run/detail/settings_reader.hpp"
#include "qor/runtime/error_report.hpp"
#include "qor/runtime/exit.hpp"
#include "qor/runtime/frames.hpp"

namespace qor::harness {

namespace {

// Where the program is on its way out.
enum class EndPhase : unsigned char {
  Running,  // the program's result decides the status
  Decided,  // endTestProgram returned the status; exit handlers and static destructors may run
  Closed,   // the last exit handler ran: no exit status can change any more
};
std::atomic<EndPhase> endPhase{EndPhase::Running};
std::atomic<bool> failedAfterEnd{false};
// The status endTestProgram decided, for a platform whose exit handlers are not told it.
std::atomic<int> decidedStatus{0};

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

void closeProgram(int status) {
  // A death check's child ends as its statement ends it; the lock may belong to a thread that
  // the fork left behind.
  if (inDeathCheckChild()) {
    return;
  }
  // A failure being reported on another thread finishes first; one that comes later finds the
  // program closed.
  const std::lock_guard lock(harnessState().reportLock());
  if (endPhase.load() != EndPhase::Decided) {
    // Not a test program's normal end (an exit during the run, or a program that runs its tests
    // another way): the status is not the harness's to change.
    return;
  }
  // The last word of forked processes that fail while the program ends.
  collectLateForkedFailures();
  endPhase.store(EndPhase::Closed);
  if (failedAfterEnd.load() && status == 0) {
    std::fflush(nullptr);
    _exit(1);
  }
}

#if defined(__GLIBC__)
void onProgramExit(int status, void* /*unused*/) { closeProgram(status); }
#else
void onProgramExit() { closeProgram(decidedStatus.load()); }
#endif

// Exit handlers and static destructors run in the reverse order of their registration: one
// registered before every static object of the program (priority 101 runs before them) runs
// after all of theirs.
__attribute__((constructor(101))) void registerProgramClose() {
#if defined(__GLIBC__)
  on_exit(onProgramExit, nullptr);
#else
  std::atexit(onProgramExit);
#endif
}

}  // namespace

int endTestProgram(int programResult) {
  // Forked processes that failed after their test fail the run before its status is decided.
  collectLateForkedFailures();
  int status = programResult != 0 ? programResult : static_cast<int>(runtime::programResult());
  const std::string lines = endFaults();
  if (!lines.empty()) {
    runtime::showErrorMessage2(lines);
    status = 1;
  }
  decidedStatus.store(status);
  endPhase.store(EndPhase::Decided);
  return status;
}

void endProgramAtFirstFailure() {
  QOR_FRAME();
  const std::string lines = endFaults();
  if (!lines.empty()) {
    runtime::showErrorMessage2(lines);
  }
  QOR_AT(runtime::quit(1));
}

void noteFailureOutsideTests() {
  switch (endPhase.load()) {
    case EndPhase::Running:
      break;
    case EndPhase::Decided:
      failedAfterEnd.store(true);
      break;
    case EndPhase::Closed:
      // The exit handlers are done, and the status with them; standard error is unbuffered, so
      // the report is out.
      _exit(1);
  }
}

}  // namespace qor::harness
