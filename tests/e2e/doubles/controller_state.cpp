// The part of the radar lock interface that every controller double shares with the real one:
// the overshoot state and its reset, so test 14 behaves as with the real controller.
#include "qor/runtime/frames.hpp"
#include "radar_lock/radar_lock.hpp"

namespace radar_lock {

double overShootDeg = DefaultOvershootDeg;

void init() {
  QOR_FRAME();
  overShootDeg = DefaultOvershootDeg;
}

}  // namespace radar_lock
