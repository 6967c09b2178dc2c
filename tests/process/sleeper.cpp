// A small console program started by the process tests: sleeps for the
// milliseconds of its first argument, then creates the file named by its
// second.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  Sleep(static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10)));
  FILE* out = std::fopen(argv[2], "w");
  if (out == nullptr) return 3;
  std::fputs("done\n", out);
  std::fclose(out);
  return 0;
}
