#pragma once
// Internal to the toolkit: fixing the program directory at start-up.

namespace platform {

// Records the directory of the program's executable and makes it the current
// directory. Called once, by InitializeToolkit.
void RecordProgramDirectory();

}  // namespace platform
