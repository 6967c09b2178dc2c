#pragma once

namespace platform {

// Round to nearest with every floating-point exception masked, for the x87 unit
// and SSE alike, so that a division by zero yields an infinity or a NaN.
void ResetFloatingPoint();

}  // namespace platform
