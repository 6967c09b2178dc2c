#pragma once
#include <cstdint>

// ProgressTimer's tick: shows the whole percentage of the archive received.
void OnProgressTimerTick();

// The bar position for `received` bytes of `total`: received / total × 100,
// rounded half away from zero; a NaN or an infinity gives 0.
int32_t ProgressPosition(int32_t received, double total);
