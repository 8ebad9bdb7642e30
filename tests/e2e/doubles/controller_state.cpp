// The part of the radar lock interface that every controller double shares with the real one:
// the overshoot state and its reset, so test 14 behaves as with the real controller.
#include "radar_lock/radar_lock.hpp"
#include "qor/runtime/frames.hpp"

namespace radar_lock {

double overShootDeg = DefaultOvershootDeg;

void init() {
  QOR_FRAME();
  overShootDeg = DefaultOvershootDeg;
}

}  // namespace radar_lock
