// The harness's start-up, its lazy initialisation and test selection: the settings read once at
// start-up, the console formatter built from them on first use, the decision whether a test runs,
// and the call that adds a program's own formatter.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "qor/harness/report/output_formatter.hpp"

namespace qor::harness {

// Whether the console report runs beside the formatters a program adds, or not at all.
enum class ConsoleReport : std::uint8_t { Beside, Instead };

// Harness start-up, under the harness's module frame: reads every setting from the environment
// and the command line (a refused value prints one line and ends the process with status 1),
// and checks the registered names. Called once by runTestProgram.
void initHarness();

// Registers the console formatter, built from the settings, when it is wanted (no formatter
// registered, or one added beside the console) and not yet there. Does its work once; raises
// what building the console formatter raises (ValueError for an unknown output level), leaving
// the formatters untouched.
void ensureInitialized();

// Whether the settings select the test: the exact selector when one is set, then any filter
// (every test when there is none), then the tag expression of QORTEST_TAGS when one is set. A test
// with a hidden tag ("[.]", "[.name]") is selected only when it is named as well: by the exact
// selector, by a filter that picks it other than one that picks everything ("", "*", "*::*"), or
// by an alternative of the tag expression with a tag that the test has (not by "~[a]" alone).
bool shouldRun(std::string_view suiteName, std::string_view testName, std::string_view tags = {});

// Adds a formatter behind those registered. Beside keeps the console report (it is registered
// in front of the added formatters on first use); Instead leaves it out, and raises ValueError
// once the console report is already registered, since nothing can take it back. Not
// thread-safe: call it before the suites run.
void addFormatter(std::shared_ptr<OutputFormatter> formatter,
                  ConsoleReport console = ConsoleReport::Beside);

}  // namespace qor::harness
