// The report of a test run in another process, made in the parent from what the test's process
// sent: the test's start, its failures, how its process died or what it printed when it failed,
// and its end, delivered to the parent's formatters as a run in one process delivers them.
#pragma once

#include <string_view>

#include "qor/harness/process/detail/test_processes.hpp"
#include "qor/harness/run/detail/running_test.hpp"
#include "qor/harness/run/detail/suite_run.hpp"

namespace qor::harness {

// What stopped the run while a test was reported.
enum class ReportEnd : unsigned char {
  Whole,           // the test was reported whole
  AtFirstFailure,  // the abort setting stopped the report at its first failure
};

// Reports the finished test, at the caller's line.
ReportEnd reportTestRecord(std::string_view testSuiteName, const TestCase& test,
                           const CallerLine& callerLine, TestRecord& record,
                           const SharedVerdict& verdict, RunSummary& tally);

// How a process that did not end its test normally died, as the report says it; empty when the
// test ended and its process exited with 0.
std::string deathOf(const TestRecord& record, bool ended);

}  // namespace qor::harness
