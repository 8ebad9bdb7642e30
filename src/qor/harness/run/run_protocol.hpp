// The run protocol's entries: running one suite or every registered suite (run_suites.hpp), the
// harness-level deliveries of a test's and a suite's end, and the type name a captured exception
// is reported under. Exceptions inside a test's setup and body fail that test; exceptions anywhere
// else leave the suite after every formatter was told it ended.
#pragma once

#include <string_view>

#include "qor/harness/check/detail/type_name.hpp"
#include "qor/harness/report/output_formatter.hpp"
#include "qor/harness/run/run_suites.hpp"
#include "qor/runtime/exceptions.hpp"

// Names of this file that system headers may define as macros, set aside until its end (a
// macro checked before #undef does not count as unused).
#pragma push_macro("Exception")
#ifdef Exception
#undef Exception
#endif

namespace qor::harness {

// Deliver testEnded / suiteEnded to every formatter.
void testEnded(const TestResult& testResult);
void suiteEnded();

// exceptionTypeName, the type name a captured exception is reported under, is the checks' too.

}  // namespace qor::harness

#pragma pop_macro("Exception")
