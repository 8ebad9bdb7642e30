// A test's exact selector, for runners that register each test on its own (qor_discover_tests):
// the suite name and the test name percent-encoded, every byte but ASCII letters, digits and
// "-_.~" as %XX, joined by "::". Encoded, the "::" between them is the only one, so a selector
// names one test whatever its names hold, and it passes through CMake and shells unchanged.
#pragma once

#include <string>
#include <string_view>

namespace qor::harness {

std::string exactSelector(std::string_view suiteName, std::string_view testName);

// Whether `selector` is exactly exactSelector(suiteName, testName); compares as it encodes, so
// that selection builds no string per test.
bool isExactSelectorOf(std::string_view selector, std::string_view suiteName,
                       std::string_view testName) noexcept;

}  // namespace qor::harness
