// Controller double: throws an exception from outside the system's hierarchy, which the run
// protocol reports without a traceback.
#include <stdexcept>

#include "qor/runtime/frames.hpp"
#include "radar_lock/radar_lock.hpp"

namespace radar_lock {

double doRadar(double /*radarHeadingDeg*/, double /*enemyBearingDeg*/) {
  QOR_FRAME();
  throw std::runtime_error("radar cable cut");
}

}  // namespace radar_lock
