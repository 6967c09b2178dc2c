// The platform's start-up: the process's main thread runs the program's entry
// and then the platform's exit path.
#include "platform/toolkit/application.h"
#include "platform/toolkit/lifecycle.h"
#include "platform/toolkit/win32.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  ProgramEntry();
  platform::ExitAfterEntry();
}
