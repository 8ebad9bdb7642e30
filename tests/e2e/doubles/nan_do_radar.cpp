// Controller double: a NaN turn rate, which fails every comparison of tests 1 to 13.
#include <limits>

#include "qor/runtime/frames.hpp"
#include "radar_lock/radar_lock.hpp"

namespace radar_lock {

double doRadar(double /*radarHeadingDeg*/, double /*enemyBearingDeg*/) {
  QOR_FRAME();
  return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace radar_lock
