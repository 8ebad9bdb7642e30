// The run of one planned suite and of each of its tests, in the steps and the order of the run
// protocol: the suite's start, each test's start, its setup and body under exception capture,
// its closing steps, the suite's end.
#pragma once

#include <string_view>

#include "qor/harness/report/output_formatter.hpp"
#include "qor/harness/run/detail/run_order.hpp"
#include "qor/harness/run/detail/running_test.hpp"

namespace qor::harness {

// Counts a test that ended with `status` in the run's summary.
void countTest(RunSummary& tally, TestStatus status) noexcept;

// A test's opening step, at the caller's line: `running` takes the test's names, and every
// formatter hears the test start.
void startTest(std::string_view testSuiteName, const TestCase& test, const CallerLine& callerLine,
               RunningTest& running);

// A test's closing step: a failed test sets the program's result, the tally counts the status,
// and every formatter hears the test end, at the caller's line.
void endTest(const TestResult& result, const CallerLine& callerLine, RunSummary& tally);

// Runs one test in this process, from testStarted to testEnded, counting its status: its setup
// and body once per path of its sections, under exception capture. An exception that leaves the
// closing steps leaves here.
void runTest(std::string_view testSuiteName, const Suite& suite, const TestCase& test,
             const CallerLine& callerLine, RunSummary& tally);

// Runs the planned tests of one suite between suiteStarted and suiteEnded, counting each test's
// status. An exception that leaves a test ends the suite: it leaves here after suiteEnded was
// delivered. Runs them in this process; a run in other processes is process_run.hpp's. Keeps no
// frame: its steps run at the caller's line, test bodies at their own.
void runPlannedSuite(const PlannedTests& planned, RunSummary& tally);

}  // namespace qor::harness
