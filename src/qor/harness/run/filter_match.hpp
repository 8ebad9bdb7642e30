// Matching test names against command-line filters. A filter is a test pattern, or a suite
// pattern, "::" and a test pattern; a pattern's first "*" is its only wildcard. Comparisons are
// byte-wise and case-sensitive, and every match runs in time linear in the names and the filter.
#pragma once

#include <string_view>

namespace qor::harness {

// Whether the filter selects the test: empty, the test's exact name, or matching patterns. A
// filter with several "::" may cut at any of them: the first gives a suite pattern without
// "::", a later one selects a suite whose own name holds "::" (suite "A::b", filter
// "A::b::test").
bool matchFilter(std::string_view suiteName, std::string_view testName, std::string_view filter);

// Whether the filter picks every test whatever its names: empty, "*", or patterns that are each
// empty or "*" ("*::*", "::*").
bool selectsEverything(std::string_view filter);

// Whether the name matches the pattern: an empty pattern matches everything; the first "*"
// stands for any run of bytes between a head the name begins with and a tail it ends with.
bool glob(std::string_view name, std::string_view pattern);

}  // namespace qor::harness
