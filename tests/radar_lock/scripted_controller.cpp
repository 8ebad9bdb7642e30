// The radar_lock interface implemented by script; linked into the test program in place of the
// real controller.
#include "scripted_controller.hpp"

#include "radar_lock/radar_lock.hpp"

namespace scripted_controller {

double reportedRate = radar_lock::DefaultOvershootDeg;
bool initResets = true;

}  // namespace scripted_controller

namespace radar_lock {

constinit double overShootDeg = DefaultOvershootDeg;

void init() {
  if (scripted_controller::initResets) {
    overShootDeg = DefaultOvershootDeg;
  }
}

double normalizeRelative(double angleDeg) { return angleDeg; }

double doRadar(double /*radarHeadingDeg*/, double /*enemyBearingDeg*/) {
  return scripted_controller::reportedRate;
}

double clamp(double x, double /*lo*/, double /*hi*/) { return x; }

}  // namespace radar_lock
