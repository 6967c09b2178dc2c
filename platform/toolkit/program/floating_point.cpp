#include "platform/toolkit/program/floating_point.h"

#include <float.h>
#include <xmmintrin.h>

namespace platform {

void ResetFloatingPoint() {
  _fpreset();
  _mm_setcsr(0x1F80);  // all SSE exceptions masked, round to nearest
}

}  // namespace platform
