// The harness's start-up, once per program before any suite runs: the settings read into the
// harness state, a random shuffle seed drawn and printed, the runner's files created, the
// registered names checked and the exit guard installed. A refused setting (two reports on one
// file among them), a file that cannot be created or a name that no runner could select prints
// one line on standard error and ends the process with status 1 before anything runs; each
// report file that the settings name holds that line first, as the run's failure.
#pragma once

namespace qor::harness {

void startHarness();

}  // namespace qor::harness
