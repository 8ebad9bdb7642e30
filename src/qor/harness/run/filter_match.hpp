// Matching test names against command-line filters. A filter is a test pattern, or a suite
// pattern, "::" and a test pattern; a pattern's first "*" is its only wildcard. Comparisons are
// byte-wise and case-sensitive, and every match runs in time linear in name and pattern.
#pragma once

#include <string_view>

namespace qor::harness {

// Whether the filter selects the test: empty, the test's exact name, or matching patterns.
bool matchFilter(std::string_view suiteName, std::string_view testName, std::string_view filter);

// Whether the name matches the pattern: an empty pattern matches everything; the first "*"
// stands for any run of bytes between a head the name begins with and a tail it ends with.
bool glob(std::string_view name, std::string_view pattern);

}  // namespace qor::harness
