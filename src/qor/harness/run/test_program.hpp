// The entry of a test program in its start-up order: store the command line, the runtime's
// start-up, the harness's start-up, then the program's body; an exception escaping any of the
// three steps is reported on stderr and ends the process with status 1.
#pragma once

#include "qor/harness/run/settings.hpp"

namespace qor::harness {

// Runs the start-up order and returns the program result, for main to return. The style says
// how the command line is read: every argument a filter, or flags as well (qor::harness_main).
int runTestProgram(int argc, char** argv, void (*body)(),
                   CommandLineStyle style = CommandLineStyle::Filters);

}  // namespace qor::harness
