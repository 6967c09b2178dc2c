#pragma once
#include <cstdint>

namespace platform {

// Rounds half away from zero to `places` decimal places (negative: tens,
// hundreds...), after lifting the magnitude by 1e-12 so that values a hair
// below a half still round up. Zero, -0.0, NaN and infinities come back as
// they are.
double RoundNumber(double value, int32_t places = 0);

}  // namespace platform
