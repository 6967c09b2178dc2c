#pragma once
// The program's message loop, and the message handling that it shares with
// LoadWindow and the modal loop. User-interface thread only unless stated.
#include "platform/base/win32.h"

namespace platform {

// Runs messages until the quit message; returns at once when no window of the
// program exists. From its start, destroying the last window posts quit with 0.
void RunMessageLoop();

// Internal to the toolkit from here on.
namespace toolkit_detail {

// Closes the active program window when `message` is a fresh press of Esc
// (not a repeat of a key held down) without Ctrl, Shift or Alt, as its Close
// button would; true when it did (the message is then consumed).
bool HandleCloseKey(const MSG& message);

// Dispatches the messages already waiting in the thread's queue. A quit
// message met on the way is posted again and ends the dispatch, so that the
// loop that owns it still sees it.
void DispatchWaitingMessages();

// Runs messages until `window` is destroyed; a quit message ends the loop
// early and is posted again.
void RunModalLoop(HWND window);

// Called when a program window has been destroyed: once the message loop has
// started, the destruction of the last one posts quit with 0.
void NoteProgramWindowDestroyed();

// While any EventHold lives, events of windows and controls are dropped.
class EventHold {
 public:
  EventHold();
  ~EventHold();
  EventHold(const EventHold&) = delete;
  EventHold& operator=(const EventHold&) = delete;
};
bool EventsHeld();  // any thread
// Drops every event from now on; used once the end of the program has begun
// and on the way to a fatal error, whose box keeps dispatching messages.
void HoldEventsForGood();  // any thread

}  // namespace toolkit_detail
}  // namespace platform
