// The one header a test source includes: suites and tests (QOR_SUITE, QOR_SUITE_EXTERN,
// QOR_TEST), the checks (QOR_CHK, QOR_REQUIRE, QOR_CHK_RAISES, QOR_CHK_NEAR) with the types they
// use, QOR_AT for frames, and runAllSuites/runSuite for programs that write their own main.
#pragma once

#include "qor/harness/check.hpp"
#include "qor/harness/suite.hpp"

namespace qor::harness {

void runSuite(const Suite& suite);
void runAllSuites();
// The entry of a test program in its start-up order (test_program.hpp).
int runTestProgram(int argc, char** argv, void (*body)());

}  // namespace qor::harness
