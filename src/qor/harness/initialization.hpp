// The harness's settings and test selection: the abort setting read once at start-up, the
// console formatter and the command-line filters taken in lazily on every use of the harness,
// and the decision whether a test runs.
#pragma once

#include <string_view>

namespace qor::harness {

// Harness start-up: abortOnError is true when QORTEST_ABORT_ON_ERROR exists, whatever its value.
void initHarness();

// Registers the default console formatter when none is registered, then adds every command-line
// argument to the filters. Idempotent once it has succeeded; raises what building the console
// formatter raises, leaving both the formatters and the filters untouched.
void ensureInitialized();

// Whether the filters select the test: always when there are none, else when one matches.
bool shouldRun(std::string_view suiteName, std::string_view testName);

}  // namespace qor::harness
