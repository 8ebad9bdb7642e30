// The run protocol: how a suite and each of its tests run, how failures are recorded and
// reported, and when the formatters hear of it. Exceptions inside a test's setup and body fail
// that test; exceptions anywhere else leave the suite after every formatter was told it ended.
#pragma once

#include <string_view>

#include "qor/harness/report/output_formatter.hpp"
#include "qor/harness/run/suite.hpp"
#include "qor/runtime/exceptions.hpp"

namespace qor::harness {

// Appends a copy of the line to the checkpoints.
void checkpoint(std::string_view message);

// The failure report: marks the running test FAILED, delivers the checkpoints, the trace and
// the failure's records to every formatter, quits with status 1 when abortOnError is set, else
// empties the checkpoints and drops the records.
void reportFailure(std::string_view stackTrace);

// A failed check: records its lines (the message, then "<text> was <value>" per operand) and
// the check itself, then reports the failure. A fatal check then ends the running test.
void reportCheckFailure(CheckFailure failure);

// Deliver testEnded / suiteEnded to every formatter.
void testEnded(const TestResult& testResult);
void suiteEnded();

// The type name recorded in the exception when it was raised; "<foreign exception>" for none.
std::string_view exceptionTypeName(const runtime::Exception* e);

// Runs the suite's selected tests between suiteStarted and suiteEnded: tests of one source file
// in source order, files in the byte order of their paths. Keeps no frame: its steps run at the
// caller's line, its tests' bodies at their own. Of the run settings it honours the listing,
// the shard and the shuffle (positions counted within the suite).
void runSuite(const Suite& suite);

// Runs every registered suite, in the byte order of their names (suites of the same name in the
// order of their files' paths), between runStarted with the selected count and runEnded with
// the tally. Keeps no frame, like runSuite. The run settings (run_settings.hpp) shape it: the
// listing replaces it; shard and shuffle choose and order the tests; the JUnit report and the
// summary line join the formatters; repeat runs it again, each run with its own report.
void runAllSuites();

}  // namespace qor::harness
