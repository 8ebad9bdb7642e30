// Isolation (QORTEST_ISOLATE=1, QORTEST_JOBS=<n>): each test of a suite runs in a child process
// of its own, forked after start-up so that registration and settings are shared, up to n at
// once. A child runs its test as a run in one process would and sends its events (failures, its
// end) to the parent over a pipe, keeping its verdict in memory shared with the parent as well,
// where the test cannot close it; what the test writes to standard output and standard error is
// captured. The parent reports each test in run order when it and every test before it have
// finished, so that the report reads as a run in one process does. A test whose process dies (a
// signal, exit, _exit, the call-depth or out-of-memory stop, a timeout) fails with how it died
// and its captured report, and the run goes on; a failed test shows its captured output.
#pragma once

#include <string_view>
#include <vector>

#include "qor/harness/run/detail/suite_run.hpp"

namespace qor::harness {

// Runs the suite's planned tests isolated, between the suite's start and end that the caller
// delivers. The abort setting stops starting tests at the first failure, lets the running ones
// finish unreported, and ends the run; Ctrl-C ends every child, reports the tests that finished,
// and ends the run by SIGINT.
void runIsolatedTests(std::string_view testSuiteName, const Suite& suite,
                      const std::vector<const TestCase*>& tests, const CallerLine& callerLine,
                      RunSummary& tally);

}  // namespace qor::harness
