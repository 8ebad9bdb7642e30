// The fourteen radar_lock tests written as a plain GoogleTest program: the peer that
// test_radar_lock's run time and compile time are compared with (bench/compare_peer.sh).
#include <gtest/gtest.h>

#include <cmath>

#include "radar_lock/radar_lock.hpp"

namespace {

using radar_lock::DefaultOvershootDeg;
using radar_lock::doRadar;

// The setup step of every test: the overshoot back at its default.
class RadarLock : public ::testing::Test {
 protected:
  // InitResetsOvershoot writes to the shared overshoot variable, so a reset before each test keeps
  // the results independent of the order in which the tests run.
  void SetUp() override { radar_lock::init(); }
};

TEST_F(RadarLock, RadarOnEnemyReturnsOvershootOnly) {
  // A gap of zero counts as a right turn: the result is the positive overshoot, not zero.
  const double rate = doRadar(90.0, 90.0);
  EXPECT_EQ(rate, DefaultOvershootDeg);
}

TEST_F(RadarLock, LockFrom0Degrees) {
  const double rate = doRadar(0.0, 0.0);
  EXPECT_EQ(rate, DefaultOvershootDeg);
}

TEST_F(RadarLock, LockFrom90Degrees) {
  const double rate = doRadar(90.0, 90.0);
  EXPECT_EQ(rate, DefaultOvershootDeg);
}

TEST_F(RadarLock, LockFrom180Degrees) {
  const double rate = doRadar(180.0, 180.0);
  EXPECT_EQ(rate, DefaultOvershootDeg);
}

TEST_F(RadarLock, LockFrom270Degrees) {
  const double rate = doRadar(270.0, 270.0);
  EXPECT_EQ(rate, DefaultOvershootDeg);
}

TEST_F(RadarLock, Wrapping350To10TurnsRight20PlusOvershoot) {
  const double rate = doRadar(350.0, 10.0);
  // The plain difference is 10 - 350 = -340, which wraps to +20, so the turn crosses north to the
  // right.
  EXPECT_LT(std::abs(rate - (20.0 + DefaultOvershootDeg)), 1e-9);
}

TEST_F(RadarLock, Wrapping10To350TurnsLeft20PlusOvershoot) {
  const double rate = doRadar(10.0, 350.0);
  // Here 350 - 10 = 340 wraps to -20, and the overshoot is taken in the direction of the turn,
  // away from zero.
  EXPECT_LT(std::abs(rate - (-20.0 - DefaultOvershootDeg)), 1e-9);
}

TEST_F(RadarLock, ClampPositiveLargeGap) {
  const double rate = doRadar(0.0, 100.0);
  // 100 plus the overshoot is past the limit, so the result is the limit itself and can be
  // compared exactly.
  EXPECT_EQ(rate, 45.0);
}

TEST_F(RadarLock, ClampNegativeLargeGap) {
  const double rate = doRadar(100.0, 0.0);
  EXPECT_EQ(rate, -45.0);
}

TEST_F(RadarLock, OvershootDirectionRight) {
  const double rate = doRadar(0.0, 30.0);
  // The literal 35 = 30 + 5 also fixes the default overshoot at 5, which the tests written with
  // the constant do not.
  EXPECT_LT(std::abs(rate - 35.0), 1e-9);
}

TEST_F(RadarLock, OvershootDirectionLeft) {
  const double rate = doRadar(30.0, 0.0);
  EXPECT_LT(std::abs(rate - (-35.0)), 1e-9);
}

TEST_F(RadarLock, OutputBoundedAbove) {
  const double rate = doRadar(0.0, 179.0);
  EXPECT_LE(rate, 45.0);
}

TEST_F(RadarLock, OutputBoundedBelow) {
  const double rate = doRadar(179.0, 0.0);
  EXPECT_GE(rate, -45.0);
}

TEST_F(RadarLock, InitResetsOvershoot) {
  // The value must differ from the default, or the check below would pass even if init() did
  // nothing.
  radar_lock::overShootDeg = 20.0;
  radar_lock::init();
  EXPECT_EQ(radar_lock::overShootDeg, DefaultOvershootDeg);
}

}  // namespace
