// The formatters that a run of every suite adds behind the console report when its settings ask
// for them: the report files, the slowest tests, and the summary line or the closing summary,
// last, so that the report ends with it.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "qor/harness/report/detail/file_report.hpp"
#include "qor/harness/report/output_formatter.hpp"
#include "qor/harness/run/settings.hpp"

namespace qor::harness {

// The report files that the settings ask for, made before the console, so that a run that dies
// while it starts (a bad output level) leaves no older report claiming success: each replaces
// that report at once with one that reads as failed. A report file hears of the failures outside
// any test reported before.
std::vector<std::shared_ptr<FileReport>> makeSettingReports(const Settings& settings);

// Whether one of them is written to standard output, where it takes the console report's place.
bool reportsTakeStandardOutput(const Settings& settings);

// Appends the reports and the other formatters to the registered ones; a program runs its suites
// once, so this is called once.
void attachSettingFormatters(const Settings& settings,
                             std::vector<std::shared_ptr<FileReport>> reports);

// Before the program ends for a refused setting or program: every report file that the settings
// name says that the run failed, `line` (ending in a line break) saying why.
void writeRefusedReports(const Settings& settings, std::string_view line);

// A failure outside any test, which no formatter hears as an event: the JUnit report records it,
// now or when it is attached. Called under the report lock.
void recordFailureOutsideTests(const Failure& failure);

}  // namespace qor::harness
