// Labels paint their caption themselves, so that the font (built at each
// paint from the described height) and the colours are exactly theirs.
#include "platform/toolkit/controls/label.h"

#include "platform/base/handle.h"
#include "platform/toolkit/window.h"

namespace platform {
namespace toolkit_detail {
namespace {

void PaintLabel(HWND label, HDC dc) {
  RECT client;
  GetClientRect(label, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));

  const ControlDescription* description = StoredDescription(label);
  int height = description != nullptr ? description->fontHeight : 0;
  UniqueGdiObject font(CreateFontW(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                   DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                   PROOF_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L""));
  HGDIOBJ previous = font ? SelectObject(dc, font.get()) : nullptr;
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  SetBkMode(dc, OPAQUE);
  std::wstring text = WindowText(label);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (previous != nullptr) SelectObject(dc, previous);
}

LRESULT CALLBACK LabelProcedure(HWND label, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      StoreDescription(label, lParam);
      break;
    case WM_ERASEBKGND:
      return 1;  // the paint covers the whole label
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(label, &paint);
      if (dc != nullptr) PaintLabel(label, dc);
      EndPaint(label, &paint);
      return 0;
    }
    case WM_PRINTCLIENT:
      PaintLabel(label, reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_SETTEXT: {
      LRESULT result = DefWindowProcW(label, message, wParam, lParam);
      InvalidateRect(label, nullptr, FALSE);
      return result;
    }
    default:
      break;
  }
  return DefWindowProcW(label, message, wParam, lParam);
}

}  // namespace

const ControlClass kLabelClass{L"ToolkitLabel", LabelProcedure, IDC_ARROW};

HWND CreateLabel(HWND parent, const ControlDescription& control) {
  return CreateChildControl(parent, control, kLabelClass.name, 0, 0);
}

}  // namespace toolkit_detail
}  // namespace platform
