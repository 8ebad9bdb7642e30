// test_radar_lock: the unit-test program of the radar lock controller, one suite of fourteen
// tests. A failed check names its line and column in this file: keep each check on its line.
#include <cmath>
#include "qor/harness/test.hpp"
#include "radar_lock/radar_lock.hpp"

using namespace radar_lock;
using std::abs;  // the double overload: abs(rate - x) stays a double

// init puts overShootDeg back to 5.0; it is the only state doRadar reads besides its arguments,
// and the expected rates below rely on it.
QOR_SUITE(radarLock, "radar_lock") { QOR_AT(init()); }
QOR_TEST(radarLock, "radar on enemy — returns overshoot only") {
  const double rate = QOR_AT(doRadar(90.0, 90.0));
  QOR_CHK(rate == DefaultOvershootDeg);
}

// In these four tests heading and bearing cancel before the wrap, so 180 and 270 reach
// normalizeRelative as 0; the zero gap takes the adding branch and gives exactly 5.0.
QOR_TEST(radarLock, "lock from 0 degrees") {
  const double rate = QOR_AT(doRadar(0.0, 0.0));
  QOR_CHK(rate == DefaultOvershootDeg);
}
QOR_TEST(radarLock, "lock from 90 degrees") {
  const double rate = QOR_AT(doRadar(90.0, 90.0));
  QOR_CHK(rate == DefaultOvershootDeg);
}
QOR_TEST(radarLock, "lock from 180 degrees") {
  const double rate = QOR_AT(doRadar(180.0, 180.0));
  QOR_CHK(rate == DefaultOvershootDeg);
}
QOR_TEST(radarLock, "lock from 270 degrees") {
  const double rate = QOR_AT(doRadar(270.0, 270.0));
  QOR_CHK(rate == DefaultOvershootDeg);
}

// 10 - 350 is -340, below -180, so 360 is added: gap 20, rate 25.
QOR_TEST(radarLock, "wrapping 350 to 10 — turns right 20 + overshoot") {
  const double rate = QOR_AT(doRadar(350.0, 10.0));
  QOR_CHK(abs(rate - (20.0 + DefaultOvershootDeg)) < 1e-9);
}

// 350 - 10 is 340, past 180, so 360 is subtracted: gap -20, rate -25.
QOR_TEST(radarLock, "wrapping 10 to 350 — turns left 20 + overshoot") {
  const double rate = QOR_AT(doRadar(10.0, 350.0));
  QOR_CHK(abs(rate - (-20.0 - DefaultOvershootDeg)) < 1e-9);
}

// 100 + 5 is 105, and clamp returns the bound itself, so an exact comparison holds.
QOR_TEST(radarLock, "clamp positive — large gap") {
  const double rate = QOR_AT(doRadar(0.0, 100.0));
  QOR_CHK(rate == 45.0);
}
QOR_TEST(radarLock, "clamp negative — large gap") {
  const double rate = QOR_AT(doRadar(100.0, 0.0));
  QOR_CHK(rate == -45.0);
}

// 30 + 5 stays under the 45 limit, so the overshoot remains visible in the rate.
QOR_TEST(radarLock, "overshoot direction right") {
  const double rate = QOR_AT(doRadar(0.0, 30.0));
  QOR_CHK(abs(rate - 35.0) < 1e-9);
}

QOR_TEST(radarLock, "overshoot direction left") {
  const double rate = QOR_AT(doRadar(30.0, 0.0));
  QOR_CHK(abs(rate - (-35.0)) < 1e-9);
}

// 179 lies just below the wrap point, so the gap stays positive and 184 is cut to 45.
QOR_TEST(radarLock, "output bounded above") {
  const double rate = QOR_AT(doRadar(0.0, 179.0));
  QOR_CHK(rate <= 45.0);
}
QOR_TEST(radarLock, "output bounded below") {
  const double rate = QOR_AT(doRadar(179.0, 0.0));
  QOR_CHK(rate >= -45.0);
}

// The value set first must differ from the default, or the check would pass even if init did
// nothing.
QOR_TEST(radarLock, "init resets overshoot") {
  overShootDeg = 20.0;
  QOR_AT(init());
  QOR_CHK(overShootDeg == DefaultOvershootDeg);
}

static void testRadarLockModule() {
  QOR_MODULE_FRAME("test_radar_lock");
  QOR_AT(qor::harness::runAllSuites());
}

int main(int argc, char** argv) {
  return qor::harness::runTestProgram(argc, argv, testRadarLockModule);
}
