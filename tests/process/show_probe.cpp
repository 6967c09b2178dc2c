// A small GUI program started by the process tests. It writes to the file
// named by its first argument how it was started: the show command it was
// given, its own path, its current directory and whether the handle value
// named by its second argument (if any) is open in it. With a third argument
// "idle" it then waits for input for a while, as a program with a window does.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  GetStartupInfoA(&startup);
  char module[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  char current[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, current);
  int inherited = -1;
  if (argc >= 3) {
    const auto value = static_cast<uintptr_t>(std::strtoull(argv[2], nullptr, 10));
    DWORD flags = 0;
    inherited = GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) ? 1 : 0;
  }

  const std::string temporary = std::string(argv[1]) + ".part";
  FILE* out = std::fopen(temporary.c_str(), "wb");
  if (out == nullptr) return 3;
  std::fprintf(out, "show=%u\nuses_show=%d\nmodule=%s\ncurrent=%s\ninherited=%d\n",
               static_cast<unsigned>(startup.wShowWindow),
               (startup.dwFlags & STARTF_USESHOWWINDOW) ? 1 : 0, module, current, inherited);
  std::fclose(out);
  // Whole reports only: the reader never sees half a file.
  MoveFileExA(temporary.c_str(), argv[1], MOVEFILE_REPLACE_EXISTING);

  if (argc >= 4 && std::string(argv[3]) == "idle") {
    SetTimer(nullptr, 1, 1500, nullptr);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
      if (message.message == WM_TIMER) break;
      DispatchMessageA(&message);
    }
  }
  return 0;
}
