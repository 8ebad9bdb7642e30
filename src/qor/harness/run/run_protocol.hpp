// The run protocol's entries: running one suite or every registered suite, the harness-level
// deliveries of a test's and a suite's end, and the type name a captured exception is reported
// under. Exceptions inside a test's setup and body fail that test; exceptions anywhere else
// leave the suite after every formatter was told it ended.
#pragma once

#include <string_view>

#include "qor/harness/report/output_formatter.hpp"
#include "qor/harness/run/suite.hpp"
#include "qor/runtime/exceptions.hpp"

namespace qor::harness {

// Deliver testEnded / suiteEnded to every formatter.
void testEnded(const TestResult& testResult);
void suiteEnded();

// The type name recorded in the exception when it was raised; "<foreign exception>" for none.
std::string_view exceptionTypeName(const runtime::Exception* e);

// Runs the suite's selected tests between suiteStarted and suiteEnded: tests of one source file
// in source order, files in the byte order of their paths. Keeps no frame: its steps run at the
// caller's line, its tests' bodies at their own. Of the settings it honours the listing, the
// shard and the shuffle (positions counted within the suite).
void runSuite(const Suite& suite);

// Runs every registered suite, in the byte order of their names (suites of the same name in the
// order of their files' paths), between runStarted with the selection and runEnded with the
// tally. Keeps no frame, like runSuite. The settings shape it: the listing replaces it; shard
// and shuffle choose and order the tests; the JUnit report and the summary line join the
// formatters; repeat runs it again, each run with its own report.
void runAllSuites();

}  // namespace qor::harness
