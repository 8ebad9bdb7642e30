// The formatters that a run of every suite adds behind the console report when its settings ask
// for them: the JUnit XML report and the summary line.
#pragma once

#include "qor/harness/run/settings.hpp"

namespace qor::harness {

// Appends them to the registered formatters; a program runs its suites once, so this is called
// once.
void attachSettingFormatters(const Settings& settings);

}  // namespace qor::harness
