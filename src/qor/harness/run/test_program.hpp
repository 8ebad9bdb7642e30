// The entry of a test program in its start-up order: store the command line, the runtime's
// start-up, the harness's start-up, then the program's body; an exception escaping any of the
// three steps is reported on stderr and ends the process with status 1.
#pragma once

namespace qor::harness {

// Runs the start-up order and returns the program result, for main to return.
int runTestProgram(int argc, char** argv, void (*body)());

}  // namespace qor::harness
