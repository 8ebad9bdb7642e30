// The two entries that run suites, on their own, so that a test source reaches them without the
// formatter interface; run_protocol.hpp has the whole protocol.
#pragma once

#include <cstdint>

#include "qor/harness/run/suite.hpp"

namespace qor::harness {

// Whether runAllSuites announces a suite none of whose tests is selected: a program of one suite
// keeps its header; a program of many need not print every suite that a filter left empty.
enum class UnselectedSuites : std::uint8_t { Announced, Silent };

// Runs the suite's selected tests between suiteStarted and suiteEnded: tests of one source file
// in source order, files in the byte order of their paths. Keeps no frame: its steps run at the
// caller's line, its tests' bodies at their own. Of the settings it honours the listing, the
// shard and the shuffle (positions counted within the suite).
void runSuite(const Suite& suite);

// Runs every registered suite, in the byte order of their names (suites of the same name in the
// order of their files' paths), between runStarted with the selection and runEnded with the
// tally. Keeps no frame, like runSuite. The settings shape it: the listing replaces it; shard
// and shuffle choose and order the tests; the JUnit report and the summary line join the
// formatters; repeat runs it again, each run with its own report. With
// UnselectedSuites::Silent, a suite with no selected test is left out of every report.
void runAllSuites(UnselectedSuites unselected = UnselectedSuites::Announced);

}  // namespace qor::harness
