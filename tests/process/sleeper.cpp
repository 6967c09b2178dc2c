// A small console program started by the process tests: sleeps for the
// milliseconds of its first argument, then creates the file named by its
// second. The file is written under another name and then renamed, so that
// it appears only once it is complete and closed.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  Sleep(static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10)));
  const std::string partial = std::string(argv[2]) + ".part";
  FILE* out = std::fopen(partial.c_str(), "w");
  if (out == nullptr) return 3;
  std::fputs("done\n", out);
  std::fclose(out);
  return MoveFileA(partial.c_str(), argv[2]) ? 0 : 4;
}
