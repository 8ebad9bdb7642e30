// The harness's settings and test selection: the abort setting read once at start-up, the
// console formatter and the command-line filters taken in lazily on every use of the harness,
// the decision whether a test runs, and the call that adds a program's own formatter.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "qor/harness/report/output_formatter.hpp"

namespace qor::harness {

// Whether the console report runs beside the formatters a program adds, or not at all.
enum class ConsoleReport : std::uint8_t { Beside, Instead };

// Harness start-up: abortOnError is true when QORTEST_ABORT_ON_ERROR exists, whatever its value.
void initHarness();

// Registers the default console formatter when it is wanted (no formatter registered, or one
// added beside the console) and not yet there, then adds every command-line argument to the
// filters. Idempotent once it has succeeded; raises what building the console formatter raises,
// leaving both the formatters and the filters untouched.
void ensureInitialized();

// Whether the filters select the test: always when there are none, else when one matches.
bool shouldRun(std::string_view suiteName, std::string_view testName);

// Adds a formatter behind those registered. Beside keeps the console report (it is registered
// in front of the added formatters on first use); Instead leaves it out, and raises ValueError
// once the console report is already registered, since nothing can take it back.
void addFormatter(std::shared_ptr<OutputFormatter> formatter,
                  ConsoleReport console = ConsoleReport::Beside);

}  // namespace qor::harness
