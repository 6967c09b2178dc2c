#pragma once
// What the control kinds of the window layer share: each is a child window
// carrying its caption as window text, of a window class of its own (or a
// common control's). Internal to the toolkit. User-interface thread only.
//
// Each kind's Create* call (label.h, hyperlink.h, timer_control.h,
// progress_bar.h, extractor_control.h) makes a hidden child of `parent` at the
// described rectangle and returns it, or null when the system refuses. The
// description must outlive the control (descriptions are the program's
// constant data).
#include "platform/base/win32.h"

#include <string>

namespace platform {

struct ControlDescription;

namespace toolkit_detail {

// A control kind's own window class.
struct ControlClass {
  const wchar_t* name;
  WNDPROC procedure;
  LPCSTR cursor;  // a system cursor (IDC_*)
};

// Registers (and unregisters) the window classes of the controls. False when a
// class cannot be registered.
bool RegisterControlClasses(HINSTANCE instance);
void UnregisterControlClasses(HINSTANCE instance);

// A hidden child of `parent` of class `className` at the described rectangle,
// with the caption as window text; `control` reaches WM_NCCREATE as the
// creation parameter.
HWND CreateChildControl(HWND parent, const ControlDescription& control, const wchar_t* className,
                        DWORD style, DWORD extendedStyle);

// The description stored by the control's WM_NCCREATE, or null.
const ControlDescription* StoredDescription(HWND control);
// Stores the creation parameter; call from WM_NCCREATE.
void StoreDescription(HWND control, LPARAM createStruct);

// The window text of `hwnd`, which a control paints as its caption.
std::wstring WindowText(HWND hwnd);

}  // namespace toolkit_detail
}  // namespace platform
