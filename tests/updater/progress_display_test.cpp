#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/toolkit/program/floating_point.h"
#include "platform/toolkit/program/rounding.h"
#include "updater/progress_display.h"

using platform::RoundNumber;

namespace {

// The exception masks of the x87 control word and of MXCSR.
constexpr uint16_t kX87Masks = 0x3F;
constexpr uint32_t kSseMasks = 0x1F80;
constexpr uint32_t kSseFlags = 0x3F;  // exceptions raised so far
// The rounding-control bits of each.
constexpr uint16_t kX87Rounding = 0x0C00;
constexpr uint32_t kSseRounding = 0x6000;

uint16_t X87Control() {
  uint16_t control = 0;
  __asm__ __volatile__("fnstcw %0" : "=m"(control));
  return control;
}

void SetX87Control(uint16_t control) {
  __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(control));
}

// The state a host program or a library may leave behind: every exception
// unmasked and rounding toward zero, for the x87 unit and SSE alike, so that a
// division by zero traps unless the reset masks it again. The state from
// before comes back at the end, with no exception pending.
class ForeignFloatingPoint {
 public:
  ForeignFloatingPoint() : x87_(X87Control()), sse_(_mm_getcsr()) {
    SetX87Control(static_cast<uint16_t>((x87_ & ~kX87Masks) | kX87Rounding));
    _mm_setcsr((sse_ & ~kSseMasks & ~kSseFlags) | kSseRounding);
  }
  ~ForeignFloatingPoint() {
    SetX87Control(x87_);
    _mm_setcsr(sse_ & ~kSseFlags);
  }
  ForeignFloatingPoint(const ForeignFloatingPoint&) = delete;
  ForeignFloatingPoint& operator=(const ForeignFloatingPoint&) = delete;

 private:
  uint16_t x87_;
  uint32_t sse_;
};

}  // namespace

TEST(ProgressDisplay, PositionForReceivedBytesOfTheTotal) {
  ForeignFloatingPoint foreign;
  platform::ResetFloatingPoint();
  // Checked before dividing: with a mask left open the division would trap,
  // and the test program would crash instead of failing the test.
  ASSERT_EQ(X87Control() & (kX87Masks | kX87Rounding), kX87Masks);
  ASSERT_EQ(_mm_getcsr() & (kSseMasks | kSseRounding), kSseMasks);
  volatile long double x87One = 1.0L;
  volatile long double x87Zero = 0.0L;
  EXPECT_TRUE(std::isinf(x87One / x87Zero));  // long double is the x87 unit's

  const struct {
    int32_t received;
    double total;
    int32_t position;
  } cases[] = {
      {0, 0.0, 0},       {5000, 0.0, 0},
      {-5, 0.0, 0},  // NaN and infinities show 0
      {4, 1000, 0},      {5, 1000, 1},
      {1000, 1000, 100}, {199, 200, 100},
      {1, 3, 33},        {2, 3, 67},
      {1, 8, 13},        {3, 8, 38},
      {5, 8, 63},        {7, 8, 88},
      {1500, 1000, 150},  // the bar itself limits this to 100
      {300, 1000, 30},   {10, -1000, -1},
      {1, -1, -100},     {2147483647, 1, -100},  // beyond 2^31: the low word of the 64-bit value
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
      {2.5, 0, 3},      {-2.5, 0, -3},    {0.4999999999995, 0, 1}, {0.4999999999989, 0, 0},
      {1.005, 2, 1.01}, {1250, -2, 1300}, {99.5, 0, 100},          {12.34, 1, 12.3},
      {inf, 0, inf},    {-inf, 0, -inf},  {-inf, 3, -inf},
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
