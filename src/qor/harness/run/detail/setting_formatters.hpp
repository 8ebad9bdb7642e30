// The formatters that a run of every suite adds behind the console report when its settings ask
// for them: the report files, the slowest tests, and the summary line or the closing summary,
// last, so that the report ends with it.
#pragma once

#include "qor/harness/report/output_formatter.hpp"
#include "qor/harness/run/settings.hpp"

namespace qor::harness {

// Appends them to the registered formatters; a program runs its suites once, so this is called
// once. A JUnit report hears of the failures outside any test reported before.
void attachSettingFormatters(const Settings& settings);

// A failure outside any test, which no formatter hears as an event: the JUnit report records it,
// now or when it is attached. Called under the report lock.
void recordFailureOutsideTests(const Failure& failure);

}  // namespace qor::harness
