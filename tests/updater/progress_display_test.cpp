#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/toolkit/program/floating_point.h"
#include "platform/toolkit/program/rounding.h"
#include "updater/progress_display.h"

using platform::RoundNumber;

TEST(ProgressDisplay, PositionForReceivedBytesOfTheTotal) {
  platform::ResetFloatingPoint();
  const struct {
    int32_t received;
    double total;
    int32_t position;
  } cases[] = {
      {0, 0.0, 0},       {5000, 0.0, 0},    {-5, 0.0, 0},  // NaN and infinities show 0
      {4, 1000, 0},      {5, 1000, 1},      {1000, 1000, 100},
      {199, 200, 100},   {1, 3, 33},        {2, 3, 67},
      {1, 8, 13},        {3, 8, 38},        {5, 8, 63},    {7, 8, 88},
      {1500, 1000, 150},  // the bar itself limits this to 100
      {300, 1000, 30},
      {10, -1000, -1},   {1, -1, -100},
      {2147483647, 1, -100},  // beyond 2^31: the low word of the 64-bit value
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.received << " of " << c.total);
    EXPECT_EQ(ProgressPosition(c.received, c.total), c.position);
  }
}

TEST(ProgressDisplay, RoundNumberHalfAwayFromZeroWithTolerance) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    int32_t places;
    double expected;
  } cases[] = {
      {2.5, 0, 3},           {-2.5, 0, -3},           {0.4999999999995, 0, 1},
      {0.4999999999989, 0, 0}, {1.005, 2, 1.01},      {1250, -2, 1300},
      {99.5, 0, 100},        {12.34, 1, 12.3},        {inf, 0, inf},
      {-inf, 0, -inf},       {-inf, 3, -inf},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " places " << c.places);
    EXPECT_EQ(RoundNumber(c.value, c.places), c.expected);
  }
  EXPECT_TRUE(std::isnan(RoundNumber(std::nan(""))));
  double negativeZero = RoundNumber(-0.0);
  EXPECT_EQ(negativeZero, 0.0);
  EXPECT_TRUE(std::signbit(negativeZero));
}
