#pragma once
#include <cstdint>

// The engine's event callback; passes everything on to OnDownloadEvent.
int32_t DownloadEventEntry(int32_t event, uint32_t connection, int32_t value, int32_t secondValue,
                           uint32_t task);

// TotalSize stores the archive's size, TaskEnded runs the installation (and
// does not return); every event is answered 0. Called on the engine's threads.
int32_t OnDownloadEvent(int32_t event, uint32_t connection, int32_t value, int32_t secondValue,
                        uint32_t task);
