#include <iterator>

#include "platform/toolkit/message_loop.h"
#include "platform/toolkit/program/floating_point.h"
#include "platform/toolkit/program/lifecycle.h"
#include "platform/toolkit/program/program_entry.h"
#include "platform/toolkit/window.h"
#include "updater/globals.h"
#include "updater/progress_window.h"
#include "updater/start_window.h"

namespace {
const platform::WindowDescription* const kWindows[] = {&StartWindow, &ProgressWindow};
}

int32_t ProgramEntry() {
  platform::InitializeToolkit(kWindows, static_cast<int>(std::size(kWindows)));
  // The progress display divides by a size that is still 0.0 at first.
  platform::ResetFloatingPoint();
  InitGlobals();
  platform::RegisterCleanup(FreeGlobals);
  platform::LoadStartWindow(StartWindow);
  platform::RunMessageLoop();
  return 0;
}
