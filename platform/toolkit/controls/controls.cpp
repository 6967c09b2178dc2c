#include "platform/toolkit/controls/controls.h"

#include "platform/toolkit/controls/extractor_control.h"
#include "platform/toolkit/controls/hyperlink.h"
#include "platform/toolkit/controls/label.h"
#include "platform/toolkit/controls/timer_control.h"
#include "platform/toolkit/text.h"
#include "platform/toolkit/window.h"

namespace platform {
namespace toolkit_detail {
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

const ControlDescription* StoredDescription(HWND control) {
  return reinterpret_cast<const ControlDescription*>(GetWindowLongPtrW(control, GWLP_USERDATA));
}

void StoreDescription(HWND control, LPARAM createStruct) {
  auto* create = reinterpret_cast<const CREATESTRUCTW*>(createStruct);
  SetWindowLongPtrW(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
}

std::wstring WindowText(HWND hwnd) {
  int length = GetWindowTextLengthW(hwnd);
  if (length <= 0) return std::wstring();
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  int copied = GetWindowTextW(hwnd, &text[0], length + 1);
  text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
  return text;
}

}  // namespace toolkit_detail
}  // namespace platform
