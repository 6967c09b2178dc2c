#include "updater/program_path.h"

#include "platform/toolkit/program/program_directory.h"

using namespace platform;

OwnedText ProgramPath(const char* tail) {
  OwnedText directory(GetProgramDirectory());
  OwnedText withBackslash = JoinOwnedText(directory.get(), "\\");
  return JoinOwnedText(withBackslash.get(), tail);
}
