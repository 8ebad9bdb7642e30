// The in-process run: clean harness, recorder first, the program's own start-up after that.
#include "program_run.hpp"

#include <memory>

#include "qor/harness/run/detail/harness_state.hpp"
#include "qor/runtime/exit.hpp"
#include "support/recording_formatter.hpp"
#include "tests/support/radar_lock_test_names.hpp"

namespace radar_lock_program {

// Calls the test program's main as an ordinary function and hands back its status and event log.
// Harness state and program result are process-wide, so both are reset before the call and again
// after it. The recorder is built on run.log, a local, so the second harness reset comes before
// the return.
ProgramRun runProgram(const std::vector<std::string>& arguments) {
  ProgramRun run{0, {}};
  qor::harness::harnessState().reset();
  qor::runtime::setProgramResult(0);
  qor::harness::harnessState().appendFormatter(
      std::make_shared<qor::harness::testing_support::RecordingFormatter>(run.log));

  std::vector<std::string> storage = {"test_radar_lock"};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of storage, which must not grow or change from here until the
  // program returns.
  for (std::string& argument : storage) {
    argv.push_back(argument.data());
  }
  // By convention argv ends with a null pointer that argc leaves out.
  argv.push_back(nullptr);
  run.status = runRadarLockTestProgram(static_cast<int>(storage.size()), argv.data());

  qor::harness::harnessState().reset();
  qor::runtime::setProgramResult(0);
  return run;
}

const std::vector<std::string>& radarLockTestNames() {
  // Built once on the first call, so the returned reference stays valid for callers that keep it.
  static const std::vector<std::string> names(qor::testing::RadarLockTestNames.begin(),
                                              qor::testing::RadarLockTestNames.end());
  return names;
}

std::vector<std::string> passingLog(const std::vector<std::string>& tests) {
  std::vector<std::string> log = {"suiteStarted radar_lock"};
  // An empty list leaves just the two suite lines, as for a filter that matches nothing.
  for (const std::string& test : tests) {
    log.push_back("testStarted " + test);
    log.push_back("testEnded radar_lock/" + test + " OK");
  }
  log.push_back("suiteEnded");
  return log;
}

}  // namespace radar_lock_program
