#include "platform/toolkit/window_class.h"

#include "platform/toolkit/message_loop.h"
#include "platform/toolkit/window.h"
#include "platform/toolkit/window_registry.h"

#include <algorithm>

namespace platform {
namespace toolkit_detail {

const wchar_t kWindowClassName[] = L"ToolkitWindow";

namespace {

void Forget(WindowState& state) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  state.hwnd = nullptr;
  for (ControlState& control : state.controls) control.hwnd = nullptr;
}

LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<WindowState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE: {
      auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      state = static_cast<WindowState*>(create->lpCreateParams);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
      std::lock_guard<std::mutex> lock(RegistryMutex());
      state->hwnd = hwnd;
      break;
    }
    case WM_GETMINMAXINFO:
      // The described outer size holds even where it exceeds the screen.
      if (state != nullptr) {
        DefWindowProcW(hwnd, message, wParam, lParam);
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        const WindowDescription& description = *state->description;
        limits->ptMaxTrackSize.x = std::max<LONG>(limits->ptMaxTrackSize.x, description.width);
        limits->ptMaxTrackSize.y = std::max<LONG>(limits->ptMaxTrackSize.y, description.height);
        limits->ptMinTrackSize.x = std::min<LONG>(limits->ptMinTrackSize.x, description.width);
        limits->ptMinTrackSize.y = std::min<LONG>(limits->ptMinTrackSize.y, description.height);
        return 0;
      }
      break;
    case WM_NCDESTROY:
      if (state != nullptr) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        Forget(*state);
        NoteProgramWindowDestroyed();
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

bool RegisterWindowClass(HINSTANCE instance) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = WindowProcedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  // The system reads the colour each time it erases.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kWindowClassName;
  return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void UnregisterWindowClass(HINSTANCE instance) { UnregisterClassW(kWindowClassName, instance); }

}  // namespace toolkit_detail
}  // namespace platform
