// The ends of a test program that the harness makes: the normal end, and the end at the first
// failure under the abort setting. Both flush and check the report and remove the runner's
// premature-exit file; a report that could not be written whole turns the status into 1, with
// one line on standard error, so that a lost report is never taken for a pass.
//
// A failure outside any test never ends in status 0 either. Before the normal end decides the
// status, the program's result carries it. After (a static destructor, an exit handler, a thread
// that outlives the run), the program's last exit handler turns a status of 0 into 1: it is
// registered before any static object of the program is made, so it runs after every exit
// handler and static destructor that the program registers. Past that handler, while the
// process ends, such a failure ends it at once with status 1.
#pragma once

namespace qor::harness {

// Returns the exit status: programResult, or 1 when the end found a fault. From here on a
// failure outside any test is a late one.
int endTestProgram(int programResult);

// The abort setting's end: the same checks, then the process ends with status 1.
[[noreturn]] void endProgramAtFirstFailure();

// Notes a failure outside any test, once its report is out: after the normal end it makes the
// status 1 (past the last exit handler, by ending the process now). Called under the report
// lock.
void noteFailureOutsideTests();

}  // namespace qor::harness
