// The fourteen tests of the suite radar_lock in source order, as their status lines name them,
// and the report a passing run of a selection of them prints.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace qor::e2e {

inline constexpr std::array<std::string_view, 14> RadarLockTestNames = {
    "radar on enemy — returns overshoot only",
    "lock from 0 degrees",
    "lock from 90 degrees",
    "lock from 180 degrees",
    "lock from 270 degrees",
    "wrapping 350 to 10 — turns right 20 + overshoot",
    "wrapping 10 to 350 — turns left 20 + overshoot",
    "clamp positive — large gap",
    "clamp negative — large gap",
    "overshoot direction right",
    "overshoot direction left",
    "output bounded above",
    "output bounded below",
    "init resets overshoot",
};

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
