#pragma once
#include "platform/toolkit/window.h"

extern const platform::WindowDescription ProgressWindow;
extern const platform::ControlDescription UpdateProgressBar;
extern const platform::ControlDescription ProgressTimer;
extern const platform::ControlDescription ArchiveExtractor;

// Opens ProgressWindow in front of StartWindow, its owner.
void OpenProgressWindow();
