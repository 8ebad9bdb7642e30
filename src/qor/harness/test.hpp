// The one header a test source includes: suites and tests (QOR_SUITE, QOR_SUITE_EXTERN,
// QOR_TEST), the checks (QOR_CHK, QOR_REQUIRE, QOR_CHK_RAISES, QOR_CHK_NEAR) with the types they
// use, QOR_AT for frames, and the entries of a program that writes its own main.
#pragma once

#include "qor/harness/check/check.hpp"
#include "qor/harness/run/suite.hpp"
#include "qor/harness/run/test_program.hpp"

namespace qor::harness {

// Declared here too (run_protocol.hpp has them with the whole protocol), so that a test source
// does not compile the formatter interface it never uses.
void runSuite(const Suite& suite);
void runAllSuites();

}  // namespace qor::harness
