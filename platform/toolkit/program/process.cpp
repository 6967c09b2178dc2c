#include "platform/toolkit/program/process.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/base/handle.h"

namespace platform {

namespace {

// The show commands of the window modes, from kWindowHidden on.
constexpr WORD kShowCommands[] = {SW_HIDE,          SW_SHOWNORMAL,     SW_SHOWMINIMIZED,
                                  SW_SHOWMAXIMIZED, SW_SHOWNOACTIVATE, SW_MINIMIZE};
static_assert(std::size(kShowCommands) == kWindowMinimisedInactive - kWindowHidden + 1,
              "one show command per window mode");
constexpr DWORD kInputIdleLimitMs = 1000;

}  // namespace

bool RunCommandLine(const char* commandLine, bool wait, int32_t windowMode, uint32_t waitLimitMs) {
  if (commandLine == nullptr) return false;
  const int32_t mode = std::clamp<int32_t>(windowMode, kWindowHidden, kWindowMinimisedInactive);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = kShowCommands[mode - kWindowHidden];
  // CreateProcessA may write into the command line it is given.
  std::vector<char> line(commandLine, commandLine + std::strlen(commandLine) + 1);
  PROCESS_INFORMATION created{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &created)) {
    return false;
  }
  const UniqueHandle process(created.hProcess);
  const UniqueHandle thread(created.hThread);
  if (wait) {
    WaitForSingleObject(process.get(), waitLimitMs);
  } else {
    // Fails at once for a program without a message queue, such as taskkill.
    WaitForInputIdle(process.get(), kInputIdleLimitMs);
  }
  return true;
}

}  // namespace platform
