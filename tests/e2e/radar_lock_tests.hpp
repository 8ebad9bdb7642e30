// The report a passing run of a selection of the suite radar_lock's tests prints.
#pragma once

#include <string>
#include <vector>

#include "tests/support/radar_lock_test_names.hpp"

namespace qor::e2e {

using ::qor::testing::RadarLockTestNames;

// The uncoloured PRINT_ALL report of a run where the tests numbered (from 1, ascending) pass.
inline std::string passingReport(const std::vector<int>& testNumbers) {
  std::string report = "\n[Suite] radar_lock\n";
  for (const int number : testNumbers) {
    report += "  [OK] ";
    report += RadarLockTestNames.at(static_cast<std::size_t>(number - 1));
    report += "\n";
  }
  return report;
}

}  // namespace qor::e2e
