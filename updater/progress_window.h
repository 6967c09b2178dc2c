#pragma once
#include "platform/toolkit/window.h"

extern const platform::WindowDescription ProgressWindow;
extern const platform::ControlDescription UpdateProgressBar;
extern const platform::ControlDescription ProgressTimer;
extern const platform::ControlDescription ArchiveExtractor;

// StartTimer's first tick: stops it and opens ProgressWindow.
void OnStartTimerTick();
void OpenProgressWindow();
