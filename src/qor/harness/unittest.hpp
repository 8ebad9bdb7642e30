// The unit-test harness in one include: the test header (suites, tests, checks), the run
// protocol and its formatters, the console report and its settings, test selection, and the
// entry of a test program. Test sources need only qor/harness/test.hpp.
#pragma once

#include "qor/harness/check.hpp"
#include "qor/harness/console_formatter.hpp"
#include "qor/harness/console_settings.hpp"
#include "qor/harness/filter_match.hpp"
#include "qor/harness/harness_state.hpp"
#include "qor/harness/initialization.hpp"
#include "qor/harness/line_writer.hpp"
#include "qor/harness/output_formatter.hpp"
#include "qor/harness/run_protocol.hpp"
#include "qor/harness/suite.hpp"
#include "qor/harness/test.hpp"
#include "qor/harness/test_program.hpp"
