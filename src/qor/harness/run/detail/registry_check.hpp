// The registered tests as a runner must be able to select them, checked once at start-up: no
// test name is empty, no suite or test name holds a line break (a listing line per test), and
// no two tests of one suite share a name (a name selects one test).
#pragma once

#include <string>

namespace qor::harness {

// The line for standard error that names the file and line of the first fault, or "".
std::string registrationFault();

}  // namespace qor::harness
