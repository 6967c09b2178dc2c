#include "platform/toolkit/message_loop.h"

#include "platform/toolkit/window_registry.h"

#include <atomic>

namespace platform {
namespace toolkit_detail {
namespace {

// Once RunMessageLoop has started, the last window's end posts quit.
bool g_loopRunning = false;  // user-interface thread only
int g_modalLoops = 0;        // user-interface thread only
// Read by event sources on any thread, changed by the user-interface thread
// and by the way to a fatal error on any thread.
std::atomic<int> g_eventHolds{0};

// The waiting messages are finite; the bound only guards against a window
// that keeps asking to be painted.
constexpr int kMostWaitingMessages = 10000;

bool ModifierDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// Bit 30 of a key message: the key was down before, so this is a repeat.
constexpr LPARAM kKeyWasDown = LPARAM{1} << 30;

}  // namespace

EventHold::EventHold() { ++g_eventHolds; }
EventHold::~EventHold() { --g_eventHolds; }
bool EventsHeld() { return g_eventHolds.load() > 0; }
void HoldEventsForGood() { ++g_eventHolds; }

bool HandleCloseKey(const MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_ESCAPE) return false;
  // Esc held down would close the next window that comes to the front too.
  if ((message.lParam & kKeyWasDown) != 0) return false;
  if (ModifierDown(VK_CONTROL) || ModifierDown(VK_SHIFT) || ModifierDown(VK_MENU)) return false;
  HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  if (root == nullptr || root != GetActiveWindow() || FindWindowStateByHandle(root) == nullptr) {
    return false;
  }
  SendMessageW(root, WM_SYSCOMMAND, SC_CLOSE, 0);
  return true;
}

void DispatchWaitingMessages() {
  MSG message;
  for (int i = 0; i < kMostWaitingMessages && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);
       ++i) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    if (HandleCloseKey(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void RunModalLoop(HWND window) {
  ++g_modalLoops;
  MSG message;
  while (IsWindow(window)) {
    BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) break;
    if (got == 0) {
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (HandleCloseKey(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  --g_modalLoops;
}

void NoteProgramWindowDestroyed() {
  // A window may end inside GetMessage (a message sent from another thread);
  // the modal loop then needs a message to see it.
  if (g_modalLoops > 0) PostMessageW(nullptr, WM_NULL, 0, 0);
  if (g_loopRunning && !AnyProgramWindowExists()) PostQuitMessage(0);
}

}  // namespace toolkit_detail

void RunMessageLoop() {
  using namespace toolkit_detail;
  g_loopRunning = true;
  if (AnyProgramWindowExists()) {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (HandleCloseKey(message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  // Nothing runs windows after the loop in the program; tests load windows
  // again and must not get a stray quit.
  g_loopRunning = false;
}

}  // namespace platform
