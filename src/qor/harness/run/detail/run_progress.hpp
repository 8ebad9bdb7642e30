// The run's progress line (report/detail/progress_line.hpp), when the settings and standard output
// allow one: every delivery of an event erases it first, a test's start in this process and the
// parent's loop over the tests' processes draw it. Used under the report lock.
#pragma once

#include <string>
#include <string_view>

#include "qor/harness/report/detail/progress_line.hpp"
#include "qor/harness/run/settings.hpp"

namespace qor::harness {

// Makes the line when the settings ask for one, standard output is a terminal and no report
// takes standard output; `color` is the console's.
void startProgress(const Settings& settings, bool color);

// The line, or null when there is none.
ProgressLine* progressLine() noexcept;

// "suite::test", or the test's name alone outside any suite, as the line shows a running test.
std::string progressName(std::string_view suiteName, std::string_view testName);

}  // namespace qor::harness
