#pragma once
// Starting other programs. Any thread.
#include <cstdint>

namespace platform {

// Window modes of RunCommandLine.
constexpr int32_t kWindowHidden = 1;
constexpr int32_t kWindowNormal = 2;
constexpr int32_t kWindowMinimised = 3;
constexpr int32_t kWindowMaximised = 4;
constexpr int32_t kWindowNormalInactive = 5;     // normal, without activation
constexpr int32_t kWindowMinimisedInactive = 6;  // minimised, the next window activated
constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

// Starts `commandLine` unchanged as a new process in the current directory,
// inheriting no handles. `windowMode` is clamped to the modes above. With `wait` the call
// returns when the process has ended, or after `waitLimitMs`; without it, once a
// program with a message queue is ready for input or after 1000 ms, and at once
// for one without. True when the process was created.
bool RunCommandLine(const char* commandLine, bool wait, int32_t windowMode = kWindowNormal,
                    uint32_t waitLimitMs = kWaitForever);

}  // namespace platform
