// The run protocol's entries: running one suite or every registered suite (run_suites.hpp), with
// the formatter interface they report to, and exceptionTypeName, the type name a captured
// exception is reported under. Exceptions inside a test's setup and body fail that test;
// exceptions anywhere else leave the suite after every formatter was told it ended.
#pragma once

#include "qor/harness/check/detail/type_name.hpp"
#include "qor/harness/report/output_formatter.hpp"
#include "qor/harness/run/run_suites.hpp"
