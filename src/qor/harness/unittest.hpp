// The unit-test harness in one include: the test header (suites, tests, checks), the run
// protocol and its formatters, the console report and its settings, test selection, and the
// entry of a test program. Test sources need only qor/harness/test.hpp.
#pragma once

#include "qor/harness/check/check.hpp"
#include "qor/harness/report/console_formatter.hpp"
#include "qor/harness/report/console_settings.hpp"
#include "qor/harness/report/output_formatter.hpp"
#include "qor/harness/run/filter_match.hpp"
#include "qor/harness/run/initialization.hpp"
#include "qor/harness/run/run_protocol.hpp"
#include "qor/harness/run/suite.hpp"
#include "qor/harness/run/test_program.hpp"
#include "qor/harness/test.hpp"
