// Controller double: raises a ValueError of the system's own hierarchy, so a test's failure
// details carry the traceback recorded at the raise.
#include "qor/runtime/exceptions.hpp"
#include "qor/runtime/frames.hpp"
#include "radar_lock/radar_lock.hpp"

namespace radar_lock {

double doRadar(double /*radarHeadingDeg*/, double /*enemyBearingDeg*/) {
  QOR_FRAME();
  QOR_AT(qor::runtime::raiseExceptionEx(qor::runtime::ValueError("radar jammed"), "ValueError"));
}

}  // namespace radar_lock
