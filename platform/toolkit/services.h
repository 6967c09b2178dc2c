#pragma once
// The toolkit's service entry, handed to the download engine and the archive
// extractor at start-up so that they can reach the toolkit without linking
// against it.
#include <cstdint>

namespace platform {

struct WindowDescription;
struct ControlDescription;

struct ToolkitServices {
  // Asked right before each callback into the program (any thread): false
  // once the end of the program has begun, and the callback is then not made.
  // A true answer is matched by endCallback when the callback has returned;
  // the end after the windows are closed waits for callbacks under way.
  bool (*beginCallback)();
  void (*endCallback)();
  // Shows the fatal-error box with `message` (code page 936) and ends the
  // program with exit code -1. Any thread; never returns.
  void (*fatalError)(const char* message);
  // Whether the control's window is loaded and the control still exists.
  bool (*controlExists)(const WindowDescription& window, const ControlDescription& control);
};

}  // namespace platform
