// The platform's start-up: the process's main thread ties the download engine
// to the program's callback gate, runs the program's entry and then the
// platform's exit path.
#include "platform/base/win32.h"
#include "platform/download/download.h"
#include "platform/toolkit/program/lifecycle.h"
#include "platform/toolkit/program/program_entry.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  platform::ConnectDownloadEngine(platform::ProgramCallbackGate());
  ProgramEntry();
  platform::ExitAfterEntry();
}
