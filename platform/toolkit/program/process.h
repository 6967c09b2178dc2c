#pragma once
// Starting other programs. Any thread.
#include <cstdint>

namespace platform {

// Window modes of RunCommandLine: 1 hidden, 2 normal, 3 minimised, 4 maximised,
// 5 normal without activation, 6 minimised with the next window activated.
constexpr int32_t kWindowNormal = 2;
constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

// Starts `commandLine` unchanged as a new process in the current directory,
// inheriting no handles. `windowMode` is clamped to 1..6. With `wait` the call
// returns when the process has ended, or after `waitLimitMs`; without it, once a
// program with a message queue is ready for input or after 1000 ms, and at once
// for one without. True when the process was created.
bool RunCommandLine(const char* commandLine, bool wait, int32_t windowMode = kWindowNormal,
                    uint32_t waitLimitMs = kWaitForever);

}  // namespace platform
