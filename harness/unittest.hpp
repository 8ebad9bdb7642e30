// The unit-test harness in one include: suites and tests (QOR_SUITE, QOR_TEST), checks
// (QOR_CHK), the run protocol and its formatters, the console report and its settings, test
// selection, and the entry of a test program.
#pragma once

#include "harness/check.hpp"
#include "harness/console_formatter.hpp"
#include "harness/console_settings.hpp"
#include "harness/filter_match.hpp"
#include "harness/harness_state.hpp"
#include "harness/initialization.hpp"
#include "harness/line_writer.hpp"
#include "harness/output_formatter.hpp"
#include "harness/run_protocol.hpp"
#include "harness/suite.hpp"
#include "harness/test_program.hpp"
