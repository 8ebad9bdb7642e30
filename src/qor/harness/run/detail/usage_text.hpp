// The text a test program on qor::harness_main prints for --help: its arguments (flags, filters
// and their patterns) and every setting of the settings table, each with its flags, variable,
// values, default and one line of help.
#pragma once

#include <string>
#include <string_view>

namespace qor::harness {

std::string usageText(std::string_view programName);

}  // namespace qor::harness
