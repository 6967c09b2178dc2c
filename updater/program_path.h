#pragma once
// Paths in the program directory, as texts with an owner.
#include "platform/toolkit/program/heap.h"

// The program directory, fetched anew, then "\" and `tail`: "" gives the
// directory with its trailing backslash.
platform::OwnedText ProgramPath(const char* tail);
