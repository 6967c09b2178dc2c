#pragma once

// The last phase of a run, on the engine's task thread: force-closes the
// application, installs the archive, starts the application again, removes the
// archive and "pakron.exe" and ends the program with 0. Does not return.
[[noreturn]] void InstallUpdate();
