// The ends of a test program that the harness makes: the normal end, and the end at the first
// failure under the abort setting. Both flush and check the report and remove the runner's
// premature-exit file; a report that could not be written whole turns the status into 1, with
// one line on standard error, so that a lost report is never taken for a pass.
#pragma once

namespace qor::harness {

// Returns the exit status: programResult, or 1 when the end found a fault.
int endTestProgram(int programResult);

// The abort setting's end: the same checks, then the process ends with status 1.
[[noreturn]] void endProgramAtFirstFailure();

}  // namespace qor::harness
