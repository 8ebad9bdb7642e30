// Runs the test program in this process, its entry renamed at build time, with a recording
// formatter registered in place of the console one: the program's notifications come back as
// an event log, together with the status main would return.
#pragma once

#include <string>
#include <vector>

// The test program's main, built under this name for in-process runs.
int runRadarLockTestProgram(int argc, char** argv);

namespace radar_lock_program {

struct ProgramRun {
  int status;
  std::vector<std::string> log;
};

// The program run with these command-line arguments (after the program name), from a fresh
// harness state and program result.
ProgramRun runProgram(const std::vector<std::string>& arguments);

// The fourteen test names in table order.
const std::vector<std::string>& radarLockTestNames();

// The log of a run in which every listed test passes.
std::vector<std::string> passingLog(const std::vector<std::string>& tests);

}  // namespace radar_lock_program
