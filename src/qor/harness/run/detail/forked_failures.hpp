// A failure in a process that a test forked fails the test. The process that runs a test opens a
// channel before it, which its forks inherit: a socket pair, one message per failure (whole or not
// at all, so that processes failing at once never mix their records), and a page shared with
// them that counts their failures. A forked process hands its failure to the channel instead of
// to its copies of the formatters; when the test ends, its process reports what came as failures
// of the test, and a failure counted but never received (the socket full, or closed by the test)
// as a line saying so, while the forked process shows the lost failure on its standard error. A
// forked process whose test has ended fails the run outside any test.
#pragma once

#include "qor/harness/report/output_formatter.hpp"

namespace qor::harness {

// At a test's start, on its thread: opens the channel when this process has none that works (its
// first test; the first of a test's own process under isolation; after a test closed it), and
// counts the failures and the checks of the processes it forks from now on.
void watchForkedProcesses();

// At the test's end, on its thread while the test still runs: reports what its forked processes
// passed on, and outside any test what came too late for its own test. The first exception that
// a formatter raises leaves once everything is reported.
void collectForkedFailures();

// Between tests and at the program's end: reports outside any test what forked processes passed
// on after their test had ended.
void collectLateForkedFailures();

// In a process that a running test forked: passes the failure on to the test's process and
// returns true; anywhere else returns false. Safe from any thread; takes no lock, since the fork
// may have copied one that another thread held.
bool passOnFromForkedProcess(const Failure& failure);

// Whether this is a process that a test forked (the test's own process is not), a death check's
// child among them. Async-signal-safe.
bool inProcessForkedByTest() noexcept;

// In a death check's child, right after the fork: its failures stay in it (on its standard
// error, which the check reads), and its exits are the statement's own.
void becomeDeathCheckChild() noexcept;
bool inDeathCheckChild() noexcept;

}  // namespace qor::harness
