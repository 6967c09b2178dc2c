// Hyperlinks paint their caption in the colour of their state and open their
// address through the shell, falling back to the command registered for
// opening ".htm" files.
#include "platform/toolkit/controls/hyperlink.h"

#include "platform/toolkit/text.h"
#include "platform/toolkit/window.h"

#include <shellapi.h>
#include <windowsx.h>

#include <memory>
#include <string>

namespace platform {
namespace toolkit_detail {
namespace {

constexpr COLORREF kNormalColour = RGB(0, 0, 255);
constexpr COLORREF kVisitedColour = RGB(128, 0, 0);
constexpr COLORREF kHoverColour = RGB(51, 153, 255);

struct LinkState {
  const ControlDescription* description;
  bool visited = false;
  bool hovered = false;  // the pointer is over the link and the link holds the capture
};

LinkState* StateOf(HWND link) {
  return reinterpret_cast<LinkState*>(GetWindowLongPtrW(link, GWLP_USERDATA));
}

// The default value of HKEY_CLASSES_ROOT\`subkey`, in the ANSI code page.
bool ReadClassesValue(const std::string& subkey, std::string& value) {
  char buffer[2048];
  DWORD size = sizeof(buffer);
  if (RegGetValueA(HKEY_CLASSES_ROOT, subkey.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, buffer,
                   &size) != ERROR_SUCCESS) {
    return false;
  }
  value.assign(buffer);
  return true;
}

// The browser's command line from the ".htm" association, cut before its
// first "%1" (and the quote that opens it), followed by a blank and `address`.
bool StartHtmBrowser(const char* address) {
  std::string htmClass;
  std::string command;
  if (!ReadClassesValue(".htm", htmClass) || htmClass.empty() ||
      !ReadClassesValue(htmClass + "\\shell\\open\\command", command)) {
    return false;
  }
  size_t placeholder = command.find("%1");
  if (placeholder != std::string::npos) {
    if (placeholder > 0 && command[placeholder - 1] == '"') --placeholder;
    command.resize(placeholder);
  }
  command += ' ';
  command += address;
  return WinExec(command.c_str(), SW_SHOW) > 31;
}

bool OpenAddress(const char* address) {
  if (address == nullptr) return false;
  std::wstring wide = WideFromCodePage936(address);
  auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOW));
  if (result > 32) return true;
  return StartHtmBrowser(address);
}

void PaintLink(HWND link, HDC dc) {
  RECT client;
  GetClientRect(link, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  const LinkState* state = StateOf(link);
  COLORREF colour = kNormalColour;
  if (state != nullptr && state->hovered) {
    colour = kHoverColour;
  } else if (state != nullptr && state->visited) {
    colour = kVisitedColour;
  }
  HGDIOBJ previous = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetTextColor(dc, colour);
  SetBkMode(dc, TRANSPARENT);
  std::wstring text = WindowText(link);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (previous != nullptr) SelectObject(dc, previous);
}

bool InClientArea(HWND link, LPARAM position) {
  RECT client;
  GetClientRect(link, &client);
  POINT point{GET_X_LPARAM(position), GET_Y_LPARAM(position)};
  return PtInRect(&client, point) != FALSE;
}

void Leave(HWND link, LinkState& state) {
  if (!state.hovered) return;
  state.hovered = false;  // first, since the release reports a capture change
  if (GetCapture() == link) ReleaseCapture();
  InvalidateRect(link, nullptr, FALSE);
}

LRESULT CALLBACK LinkProcedure(HWND link, UINT message, WPARAM wParam, LPARAM lParam) {
  LinkState* state = StateOf(link);
  switch (message) {
    case WM_NCCREATE: {
      auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      auto fresh = std::make_unique<LinkState>();
      fresh->description = static_cast<const ControlDescription*>(create->lpCreateParams);
      SetWindowLongPtrW(link, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(fresh.release()));
      break;
    }
    case WM_NCDESTROY:
      SetWindowLongPtrW(link, GWLP_USERDATA, 0);
      delete state;
      break;
    case WM_ERASEBKGND:
      return 1;  // the paint covers the whole link
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(link, &paint);
      if (dc != nullptr) PaintLink(link, dc);
      EndPaint(link, &paint);
      return 0;
    }
    case WM_PRINTCLIENT:
      PaintLink(link, reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_MOUSEMOVE:
      if (state == nullptr) break;
      if (!InClientArea(link, lParam)) {
        Leave(link, *state);
      } else if (!state->hovered) {
        state->hovered = true;
        SetCapture(link);
        InvalidateRect(link, nullptr, FALSE);
      }
      return 0;
    case WM_CAPTURECHANGED:
      if (state != nullptr && state->hovered && reinterpret_cast<HWND>(lParam) != link) {
        state->hovered = false;
        InvalidateRect(link, nullptr, FALSE);
      }
      return 0;
    case WM_LBUTTONDOWN:
      if (state == nullptr) break;
      // With the capture held, a press outside the link still arrives here.
      if (!InClientArea(link, lParam)) {
        Leave(link, *state);
        return 0;
      }
      // Holding the capture keeps the system from activating the window on a
      // press, so the link does it, as a press on any other control would.
      if (HWND window = GetAncestor(link, GA_ROOT); window != GetActiveWindow()) {
        SetForegroundWindow(window);
      }
      // The opening may dispatch messages sent from other threads, and one of
      // them may close the window: the state is the link's only while it lives.
      if (OpenAddress(state->description->address) && IsWindow(link) && StateOf(link) == state) {
        state->visited = true;
        InvalidateRect(link, nullptr, FALSE);
      }
      return 0;
    case WM_SETTEXT: {
      LRESULT result = DefWindowProcW(link, message, wParam, lParam);
      InvalidateRect(link, nullptr, FALSE);
      return result;
    }
    default:
      break;
  }
  return DefWindowProcW(link, message, wParam, lParam);
}

}  // namespace

const ControlClass kHyperlinkClass{L"ToolkitHyperlink", LinkProcedure, IDC_HAND};

HWND CreateHyperlink(HWND parent, const ControlDescription& control) {
  return CreateChildControl(parent, control, kHyperlinkClass.name, 0, 0);
}

}  // namespace toolkit_detail
}  // namespace platform
