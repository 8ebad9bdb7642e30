// The normal end of a test program: the report flushed and checked, the runner's premature-exit
// file removed. A report that could not be written whole turns the status into 1, with one line
// on standard error, so that a lost report is never taken for a pass.
#pragma once

namespace qor::harness {

// Returns the exit status: programResult, or 1 when the end found a fault.
int endTestProgram(int programResult);

}  // namespace qor::harness
