// The one road of a failure: a failed check, an exception captured in a test or a test that died
// becomes a Failure value, handed here from wherever it happened, on any thread, and delivered
// whole to every formatter under the report lock. Inside a test it fails that test; outside any
// test it is written to standard error and the exit status becomes 1.
#pragma once

#include "qor/harness/report/output_formatter.hpp"

namespace qor::harness {

// Reports the failure: marks the running test FAILED, delivers failureOccurred to every
// formatter, and ends the process with status 1 when the abort setting is on. Safe from any
// thread. An exception that a formatter raises leaves here; when the failure was a check on
// the test's own thread, the test keeps the check for the capture of that exception.
// Under isolation the parent ends the run itself once its other tests' processes are done:
// AtFirstFailure::Return then delivers the failure, as ending the run, and returns.
// In a process that the running test forked, the failure goes to the test's process instead
// (forked_failures.hpp).
enum class AtFirstFailure : unsigned char { EndProgram, Return };
void reportFailure(Failure failure, AtFirstFailure atFirstFailure = AtFirstFailure::EndProgram);

// Reports a failure that belongs to no test, whether or not a test runs now (a process that a
// test forked fails after its test ended, say): on standard error and in the JUnit report, and
// the exit status becomes 1. Safe from any thread.
void reportFailureOutsideTests(const Failure& failure);

// In a test's process: a failure outside any test goes to `route`, which passes it on to the
// parent to report, instead of standard error; one that it cannot pass on (false) goes to
// standard error after all. Set once, in the process's one thread, right after its fork.
using FailuresOutsideTestsRoute = bool (*)(const Failure& failure);
void routeFailuresOutsideTests(FailuresOutsideTestsRoute route) noexcept;

struct RunningTest;
// The test that runs now when this is its thread, else null: the one thread on which a failed
// QOR_REQUIRE can end the test by unwinding, and on which sections are tracked.
RunningTest* runningTestOnThisThread() noexcept;
bool onRunningTestsThread() noexcept;

// Whether a failed QOR_REQUIRE here may end the test by throwing: on the test's own thread (not
// in a process the test forked, where the thread's copy would run the rest of the run), and
// neither while an exception unwinds nor in a fixture's teardown (a destructor, where a throw
// would end the process).
bool fatalCheckMayThrow() noexcept;

}  // namespace qor::harness
