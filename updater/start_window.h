#pragma once
#include "platform/toolkit/window.h"

extern const platform::WindowDescription StartWindow;
extern const platform::ControlDescription ConnectingLabel;
extern const platform::ControlDescription FallbackHintLabel;
extern const platform::ControlDescription OfficialSiteLink;
extern const platform::ControlDescription MirrorSiteLink1;
extern const platform::ControlDescription MirrorSiteLink2;
extern const platform::ControlDescription StartTimer;

// Removes an archive left by an earlier run and arms StartTimer.
void OnStartWindowCreated();

// StartTimer's first tick: stops it and opens ProgressWindow.
void OnStartTimerTick();
