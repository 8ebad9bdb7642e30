// The harness's start-up, once per program before any suite runs: the settings read into the
// harness state, a random shuffle seed drawn and printed, the runner's files created, the
// registered names checked and the exit guard installed. A refused setting (two reports on one
// file among them), a file that cannot be created or a name that no runner could select prints
// one line on standard error and ends the process with status 1 before anything runs; each
// report file that the settings name holds that line first, as the run's failure. Where flags are
// taken, --help prints the usage text and ends it with status 0.
#pragma once

#include "qor/harness/run/settings.hpp"

namespace qor::harness {

// How startHarness reads the command line; set by runTestProgram before the start-up, on the
// main thread.
void readCommandLineAs(CommandLineStyle style) noexcept;

void startHarness();

}  // namespace qor::harness
