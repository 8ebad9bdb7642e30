// The radar lock controller: turns the gap between the radar's heading and the enemy's bearing
// into a turn rate in degrees. Promises: no operation raises, allocates or blocks; NaN and
// infinite inputs come out as NaN; the only state is overShootDeg.
#pragma once

namespace radar_lock {

// The overshoot that init restores.
inline constexpr double DefaultOvershootDeg = 5.0;
// doRadar's result lies in [-RadarTurnLimitDeg, RadarTurnLimitDeg].
inline constexpr double RadarTurnLimitDeg = 45.0;

// The overshoot doRadar applies in the direction of the turn; holds DefaultOvershootDeg from
// program start (a static initial value, no start-up code). Callers may assign any value.
extern double overShootDeg;

// Sets overShootDeg back to DefaultOvershootDeg.
void init();

// Wraps an angle difference into [-180.0, 180.0): +180 maps to -180, NaN stays NaN.
double normalizeRelative(double angleDeg);

// The turn rate: the wrapped gap from heading to bearing, pushed by overShootDeg away from zero
// (a zero gap of either sign turns right), bounded to the turn limit.
double doRadar(double radarHeadingDeg, double enemyBearingDeg);

// Bounds x to [lo, hi], testing the lower bound first; a NaN x is returned unchanged.
double clamp(double x, double lo, double hi);

}  // namespace radar_lock
