/*
 * Registers the window classes of the toolkit's controls and creates controls as child windows
 * tied to their descriptions. CreateChildControl passes the description's address as the creation
 * parameter, StoreDescription puts it in the window's user data during WM_NCCREATE, and
 * StoredDescription reads it back later. Only the address is kept, never a copy.
 */
#include "platform/toolkit/controls.h"

#include "platform/toolkit/text.h"
#include "platform/toolkit/window.h"
#include "platform/toolkit/window_state.h"

namespace platform {
namespace window_internal {
namespace {

const ControlClass* const kClasses[] = {&kLabelClass, &kHyperlinkClass, &kTimerClass,
                                         &kExtractorClass};

}  // namespace

bool RegisterControlClasses(HINSTANCE instance) {
  for (const ControlClass* control : kClasses) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = control->procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, control->cursor);
    windowClass.lpszClassName = control->name;
    // A class that is already registered counts as success, so a repeated call does not fail.
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
      return false;
    }
  }
  return true;
}

void UnregisterControlClasses(HINSTANCE instance) {
  for (const ControlClass* control : kClasses) UnregisterClassW(control->name, instance);
}

HWND CreateChildControl(HWND parent, const ControlDescription& control, const wchar_t* className,
                        DWORD style, DWORD extendedStyle) {
  std::wstring caption = WideFromCodePage936(control.text);
  return CreateWindowExW(extendedStyle, className, caption.c_str(), WS_CHILD | style, control.left,
                         control.top, control.width, control.height, parent, nullptr,
                         GetModuleHandleW(nullptr), const_cast<ControlDescription*>(&control));
}

// User data starts at zero, so a message that arrives before WM_NCCREATE has stored the pointer
// gets null here.
const ControlDescription* StoredDescription(HWND control) {
  return reinterpret_cast<const ControlDescription*>(GetWindowLongPtrW(control, GWLP_USERDATA));
}

void StoreDescription(HWND control, LPARAM createStruct) {
  auto* create = reinterpret_cast<const CREATESTRUCTW*>(createStruct);
  SetWindowLongPtrW(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
}

}  // namespace window_internal
}  // namespace platform
