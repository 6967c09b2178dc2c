#pragma once
// What the archive extractor asks of the toolkit, handed to it at start-up so
// that it can reach the toolkit without linking against it.
namespace platform {

struct WindowDescription;
struct ControlDescription;

struct ToolkitServices {
  // Whether the control's window is loaded and the control still exists.
  bool (*controlExists)(const WindowDescription& window, const ControlDescription& control);
};

}  // namespace platform
