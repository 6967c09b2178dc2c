#pragma once
// The program's own entry, which the platform's start-up code calls once on
// the user-interface thread. The program defines it.
#include <cstdint>

int32_t ProgramEntry();
