#include "platform/toolkit/program/rounding.h"

#include <cmath>

namespace platform {
namespace {

constexpr double kTolerance = 1e-12;

double RoundWhole(double magnitude) {
  double lifted = magnitude + kTolerance;
  if (std::isinf(lifted)) return lifted;
  double whole = 0.0;
  double fraction = std::modf(lifted, &whole);
  return fraction >= 0.5 ? whole + 1.0 : whole;
}

// 10^n by repeated multiplication, exact up to 10^22.
double PowerOfTen(int32_t n) {
  double k = 1.0;
  for (int32_t i = 0; i < n; ++i) k *= 10.0;
  return k;
}

}  // namespace

double RoundNumber(double value, int32_t places) {
  if (value == 0.0 || std::isnan(value)) return value;
  const bool negative = value < 0.0;
  const double a = std::fabs(value);
  double result;
  if (places == 0) {
    result = RoundWhole(a);
  } else if (places > 0) {
    const double k = PowerOfTen(places);
    result = RoundWhole(a * k) / k;
  } else {
    const double k = PowerOfTen(-places);
    result = RoundWhole(a / k) * k;
  }
  return negative ? -result : result;
}

}  // namespace platform
