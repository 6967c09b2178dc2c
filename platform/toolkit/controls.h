#pragma once
// The control kinds of the window layer: each is a child window carrying its
// caption as window text. Internal to the toolkit. User-interface thread only.
//
// Each Create* call makes a hidden child of `parent` at the described
// rectangle and returns it, or null when the system refuses. The description
// must outlive the control (descriptions are the program's constant data).
#include "platform/base/win32.h"

#include <cstdint>

namespace platform {

struct ControlDescription;

namespace window_internal {

// Registers (and unregisters) the window classes of the controls. False when a
// class cannot be registered.
bool RegisterControlClasses(HINSTANCE instance);
void UnregisterControlClasses(HINSTANCE instance);

// A control kind's own window class.
struct ControlClass {
  const wchar_t* name;
  WNDPROC procedure;
  LPCSTR cursor;  // a system cursor (IDC_*)
};
extern const ControlClass kLabelClass;
extern const ControlClass kHyperlinkClass;
extern const ControlClass kTimerClass;
extern const ControlClass kExtractorClass;

// A hidden child of `parent` of class `className` at the described rectangle,
// with the caption as window text; `control` reaches WM_NCCREATE as the
// creation parameter.
HWND CreateChildControl(HWND parent, const ControlDescription& control, const wchar_t* className,
                        DWORD style, DWORD extendedStyle);

// The description stored by the control's WM_NCCREATE, or null.
const ControlDescription* StoredDescription(HWND control);
// Stores the creation parameter; call from WM_NCCREATE.
void StoreDescription(HWND control, LPARAM createStruct);

// Paints its caption in black on the button face, left-aligned and vertically
// centred, in a font of the described height made at each paint.
HWND CreateLabel(HWND parent, const ControlDescription& control);

// Opens its address through the shell when pressed; see hyperlink.cpp.
HWND CreateHyperlink(HWND parent, const ControlDescription& control);

// A hidden window whose ticks raise the described tick handler; it starts
// counting at creation when the described interval is above 0.
HWND CreateTimerControl(HWND parent, const ControlDescription& control);
// Stops the timer and, when `interval` is above 0, starts it again with it.
void RestartTimer(HWND timer, int32_t interval);

// The common progress bar, range 0..100 at position 0.
HWND CreateProgressBar(HWND parent, const ControlDescription& control);
// Shows `position` limited to the bar's range.
void ShowProgressPosition(HWND bar, int32_t position);

// A hidden window that stands for the archive extractor, so that the
// extractor's control exists as a system window.
HWND CreateExtractorControl(HWND parent, const ControlDescription& control);

}  // namespace window_internal
}  // namespace platform
