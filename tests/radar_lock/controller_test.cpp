// The radar lock controller against its tables: wrapping (with +-180, -0.0 and NaN), the turn
// rate of every worked example, assigned overshoots, non-finite inputs and the bound's order
// of tests. Results are compared bit for bit, so the sign of a zero counts.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "radar_lock/radar_lock.hpp"

namespace {

using radar_lock::clamp;
using radar_lock::DefaultOvershootDeg;
using radar_lock::doRadar;
using radar_lock::normalizeRelative;
using radar_lock::overShootDeg;

// Feeds the controller tables of angles and compares the results with exact doubles through
// sameBits. NaN results go through std::isnan instead, since their bit pattern is not fixed.
// doRadar depends on the global overShootDeg, so the fixture calls init around each test to keep
// an assigned overshoot from reaching the next one. The value at program start is saved before
// main, where no SetUp has run yet.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

// Read during this file's dynamic initialisation, which follows every constant initialisation:
// what the variable held before any code of the program could touch it.
const double overshootAtProgramStart = radar_lock::overShootDeg;

::testing::AssertionResult sameBits(double actual, double expected) {
  // With == the two zeros would be equal and a lost sign would go unnoticed; their bit patterns
  // differ.
  if (std::bit_cast<std::uint64_t>(actual) == std::bit_cast<std::uint64_t>(expected)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "got " << actual << " (bits " << std::hex << std::bit_cast<std::uint64_t>(actual)
         << "), expected " << expected;
}

class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { radar_lock::init(); }
  void TearDown() override { radar_lock::init(); }
};

TEST_F(ControllerTest, OvershootHoldsItsDefaultFromProgramStart) {
  // The literal 5.0 is used rather than DefaultOvershootDeg, so a change to the constant itself
  // fails here too.
  EXPECT_TRUE(sameBits(overshootAtProgramStart, 5.0));
  EXPECT_EQ(radar_lock::RadarTurnLimitDeg, 45.0);
}

TEST_F(ControllerTest, NormalizeRelativeWrapsIntoTheHalfOpenRange) {
  struct Row {
    double angle;
    double expected;
  };
  // The range includes -180 and excludes 180: 540 - 360 = 180 therefore wraps on to -180. Full
  // turns keep the sign of the input, 720 giving 0.0 and -720 giving -0.0. The long result for
  // 359.9 is the exact difference from 360 of the nearest double, and 179.99999999999997 is the
  // last double below 180.
  const std::vector<Row> rows = {
      {20.0, 20.0},
      {-340.0, 20.0},
      {340.0, -20.0},
      {190.0, -170.0},
      {-190.0, 170.0},
      {180.0, -180.0},
      {-180.0, -180.0},
      {540.0, -180.0},
      {720.0, 0.0},
      {-720.0, -0.0},
      {359.9, -0.10000000000002274},
      {0.0, 0.0},
      {-0.0, -0.0},
      {179.99999999999997, 179.99999999999997},
      {-179.99999999999997, -179.99999999999997},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.angle);
    EXPECT_TRUE(sameBits(normalizeRelative(row.angle), row.expected));
  }
}

TEST_F(ControllerTest, NormalizeRelativeOfNaNOrInfinityIsNaN) {
  for (const double angle : {NaN, Infinity, -Infinity}) {
    SCOPED_TRACE(angle);
    EXPECT_TRUE(std::isnan(normalizeRelative(angle)));
  }
}

TEST_F(ControllerTest, DoRadarWorkedExamples) {
  struct Row {
    double heading;
    double bearing;
    double expected;
  };
  // The expected rate is bearing minus heading, wrapped, pushed 5 further in its own direction and
  // then limited to 45 either way. From 350 to 10 the gap is -340, which wraps to 20 and gives 25.
  // From 0 to 180 it wraps to -180, and -185 is limited to -45, which is why both directions of
  // that pair turn left.
  const std::vector<Row> rows = {
      {90.0, 90.0, 5.0},
      {0.0, 0.0, 5.0},
      {180.0, 180.0, 5.0},
      {270.0, 270.0, 5.0},
      {350.0, 10.0, 25.0},
      {10.0, 350.0, -25.0},
      {0.0, 100.0, 45.0},
      {100.0, 0.0, -45.0},
      {0.0, 30.0, 35.0},
      {30.0, 0.0, -35.0},
      {0.0, 179.0, 45.0},
      {179.0, 0.0, -45.0},
      {0.0, 180.0, -45.0},
      {180.0, 0.0, -45.0},
      {0.0, 40.0, 45.0},
      {0.0, 39.5, 44.5},
      {720.0, 725.0, 10.0},
      // A negative-zero gap takes the adding branch; an enemy behind turns left at full rate.
      {0.0, -0.0, 5.0},
      {-90.0, 90.0, -45.0},
      {0.0, -40.0, -45.0},
      {-350.0, 350.0, -25.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.heading << " -> " << row.bearing);
    EXPECT_TRUE(sameBits(doRadar(row.heading, row.bearing), row.expected));
  }
}

TEST_F(ControllerTest, DoRadarOfNaNOrInfinityIsNaN) {
  struct Row {
    double heading;
    double bearing;
  };
  // Two equal infinities are included because their difference is already NaN before any wrapping.
  const std::vector<Row> rows = {{NaN, 0.0},       {0.0, NaN},           {Infinity, 0.0},
                                 {0.0, -Infinity}, {Infinity, Infinity}, {-Infinity, 10.0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.heading << " -> " << row.bearing);
    EXPECT_TRUE(std::isnan(doRadar(row.heading, row.bearing)));
  }
}

TEST_F(ControllerTest, AssignedOvershootIsUsedUnvalidatedUntilInit) {
  struct Row {
    double overshoot;
    double heading;
    double bearing;
    double expected;
  };
  // An overshoot of 20 on a gap of 30 makes 50, limited to 45. A negative one shortens the turn,
  // and with no gap it is added as it stands, giving -10. In the last row -0.0 + 0.0 is 0.0,
  // whereas subtracting would leave -0.0, so the sign shows which branch ran.
  const std::vector<Row> rows = {
      {20.0, 0.0, 30.0, 45.0},  {0.0, 0.0, 30.0, 30.0}, {-10.0, 0.0, 30.0, 20.0},
      {-10.0, 0.0, 0.0, -10.0}, {0.0, 0.0, 0.0, 0.0},   {0.0, 0.0, -0.0, 0.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.overshoot);
    overShootDeg = row.overshoot;
    EXPECT_TRUE(sameBits(doRadar(row.heading, row.bearing), row.expected));
  }
  // If init left the 20.0 in place, the last check would see 45 instead of 30 + 5 = 35.
  overShootDeg = 20.0;
  radar_lock::init();
  EXPECT_TRUE(sameBits(overShootDeg, DefaultOvershootDeg));
  EXPECT_TRUE(sameBits(doRadar(0.0, 30.0), 35.0));
}

TEST_F(ControllerTest, ClampTestsTheLowerBoundFirst) {
  struct Row {
    double x;
    double lo;
    double hi;
    double expected;
  };
  // Crossed bounds reveal the order: 0 is both below 10 and above -10, so testing the upper bound
  // first would give -10 instead of 10. The value 20 passes the lower test and is caught by the
  // upper one.
  const std::vector<Row> rows = {
      {0.0, -45.0, 45.0, 0.0},
      {-0.0, -45.0, 45.0, -0.0},
      {-50.0, -45.0, 45.0, -45.0},
      {50.0, -45.0, 45.0, 45.0},
      {45.0, -45.0, 45.0, 45.0},
      {-45.0, -45.0, 45.0, -45.0},
      // Crossed bounds: the lower one is tested first.
      {0.0, 10.0, -10.0, 10.0},
      {20.0, 10.0, -10.0, -10.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.x << " in [" << row.lo << ", " << row.hi << "]");
    EXPECT_TRUE(sameBits(clamp(row.x, row.lo, row.hi), row.expected));
  }
  // Comparisons with NaN are false, so neither bound may replace it.
  EXPECT_TRUE(std::isnan(clamp(NaN, -45.0, 45.0)));
}

}  // namespace
