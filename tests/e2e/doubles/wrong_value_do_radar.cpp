// Controller double: a turn rate of 10.0 whatever the angles, so every check that compares the
// rate with an exact value fails with "rate was 10.0".
#include "qor/runtime/frames.hpp"
#include "radar_lock/radar_lock.hpp"

namespace radar_lock {

double doRadar(double /*radarHeadingDeg*/, double /*enemyBearingDeg*/) {
  QOR_FRAME();
  return 10.0;
}

}  // namespace radar_lock
