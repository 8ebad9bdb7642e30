// The text a test program prints for --help: its arguments (filters and their patterns) and
// every setting of the settings table with its values, default and one line of help.
#pragma once

#include <string>
#include <string_view>

namespace qor::harness {

std::string usageText(std::string_view programName);

}  // namespace qor::harness
