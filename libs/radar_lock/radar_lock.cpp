// The radar lock controller's arithmetic, exactly as the algorithm orders its tests: the order
// decides the results at +-180, at a negative zero gap and for NaN.
#include "radar_lock/radar_lock.hpp"

#include <cmath>

#include "qor/runtime/frames.hpp"

namespace radar_lock {

constinit double overShootDeg = DefaultOvershootDeg;

void init() {
  QOR_FRAME();
  overShootDeg = DefaultOvershootDeg;
}

double normalizeRelative(double angleDeg) {
  QOR_FRAME();
  // fmod truncates towards zero: r keeps the sign of angleDeg and |r| < 360.
  double r = QOR_AT(std::fmod(angleDeg, 360.0));
  // Upper test first, so +180 becomes -180 while -180 stays; NaN fails both.
  if (r >= 180.0) {
    r -= 360.0;
  } else if (r < -180.0) {
    r += 360.0;
  }
  return r;
}

// flatten: normalizeRelative and clamp are inlined here, each still with its own frame, as the
// compiler inlines them where they keep none; the frames then cost their links and no calls.
[[gnu::flatten]] double doRadar(double radarHeadingDeg, double enemyBearingDeg) {
  QOR_FRAME();
  double gap = QOR_AT(normalizeRelative(enemyBearingDeg - radarHeadingDeg));
  // Strict less-than: a zero gap of either sign and a NaN gap take the adding branch.
  if (gap < 0.0) {
    gap -= overShootDeg;
  } else {
    gap += overShootDeg;
  }
  return QOR_AT(clamp(gap, -RadarTurnLimitDeg, RadarTurnLimitDeg));
}

double clamp(double x, double lo, double hi) {
  QOR_FRAME();
  if (lo > x) {
    return lo;
  }
  if (x > hi) {
    return hi;
  }
  return x;
}

}  // namespace radar_lock
