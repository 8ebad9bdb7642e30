// The fourteen tests of the suite radar_lock, in source order and spelled as the test program
// names them (five hold an em dash), for every test folder that checks which of them ran.
#pragma once

#include <array>
#include <string_view>

namespace qor::testing {

inline constexpr std::array<std::string_view, 14> RadarLockTestNames = {
    "radar on enemy \xE2\x80\x94 returns overshoot only",
    "lock from 0 degrees",
    "lock from 90 degrees",
    "lock from 180 degrees",
    "lock from 270 degrees",
    "wrapping 350 to 10 \xE2\x80\x94 turns right 20 + overshoot",
    "wrapping 10 to 350 \xE2\x80\x94 turns left 20 + overshoot",
    "clamp positive \xE2\x80\x94 large gap",
    "clamp negative \xE2\x80\x94 large gap",
    "overshoot direction right",
    "overshoot direction left",
    "output bounded above",
    "output bounded below",
    "init resets overshoot",
};

}  // namespace qor::testing
