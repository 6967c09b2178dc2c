#include "platform/toolkit/window_registry.h"

#include "platform/base/handle.h"
#include "platform/toolkit/controls/controls.h"
#include "platform/toolkit/window.h"
#include "platform/toolkit/window_class.h"

#include <commctrl.h>

#include <cstring>
#include <memory>

namespace platform {
namespace toolkit_detail {
namespace {

struct IconTraits {
  using Type = HICON;
  static HICON Invalid() { return nullptr; }
  // The icons are loaded without LR_SHARED, so they have to be destroyed by their holder.
  static void Close(HICON icon) { ::DestroyIcon(icon); }
};
using UniqueIcon = UniqueResource<IconTraits>;

struct Registry {
  std::mutex mutex;
  // Held by pointer, so that a WindowState* handed out earlier stays valid when the vector grows.
  std::vector<std::unique_ptr<WindowState>> windows;
  bool classesRegistered = false;  // user-interface thread only
  UniqueIcon largeIcon;
  UniqueIcon smallIcon;
};

// Never destroyed: other threads may still ask ControlExists while the process
// winds down.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

// Zero is accepted for width, height, font height and interval; negative values are not. A
// hyperlink must have an address, while a missing text is accepted for any kind.
bool ControlHoldsTogether(const ControlDescription* control) {
  if (control == nullptr || control->name == nullptr || control->name[0] == '\0') return false;
  if (control->width < 0 || control->height < 0) return false;
  switch (control->kind) {
    case ControlKind::Label:
      return control->fontHeight >= 0;
    case ControlKind::Hyperlink:
      return control->address != nullptr;
    case ControlKind::Timer:
      return control->interval >= 0;
    case ControlKind::ProgressBar:
    case ControlKind::ArchiveExtractor:
      return true;
  }
  return false;
}

bool WindowHoldsTogether(const WindowDescription* window) {
  if (window == nullptr || window->name == nullptr || window->name[0] == '\0') return false;
  if (window->width <= 0 || window->height <= 0 || window->controlCount < 0) return false;
  if (window->controlCount > 0 && window->controls == nullptr) return false;
  for (int i = 0; i < window->controlCount; ++i) {
    if (!ControlHoldsTogether(window->controls[i])) return false;
    // Comparing with the earlier controls covers each pair once: for three controls 1-0, 2-0 and
    // 2-1. Their names have already passed the null test. Listing the same control twice fails
    // here too.
    for (int j = 0; j < i; ++j) {
      if (std::strcmp(window->controls[i]->name, window->controls[j]->name) == 0) return false;
    }
  }
  return true;
}

// The flag is set last, so a failed set-up is tried again in full by the next registration;
// RegisterWindowClass accepts a class left over from the first try.
bool SetUpClasses(Registry& registry) {
  if (registry.classesRegistered) return true;
  INITCOMMONCONTROLSEX common{sizeof(common), ICC_PROGRESS_CLASS};
  if (!InitCommonControlsEx(&common)) return false;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!RegisterWindowClass(instance) || !RegisterControlClasses(instance)) return false;
  // A module without the icon (a test program) simply gets none.
  registry.largeIcon.reset(static_cast<HICON>(
      LoadImageW(instance, L"DEFAULT_ICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                 GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR)));
  registry.smallIcon.reset(static_cast<HICON>(
      LoadImageW(instance, L"DEFAULT_ICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                 GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR)));
  registry.classesRegistered = true;
  return true;
}

}  // namespace

std::mutex& RegistryMutex() { return TheRegistry().mutex; }

WindowState* FindWindowState(const WindowDescription& window) {
  for (auto& state : TheRegistry().windows) {
    // Compares addresses, not contents: a copy of a registered description is not found, so
    // callers must pass the very object they registered.
    if (state->description == &window) return state.get();
  }
  return nullptr;
}

ControlState* FindControlState(WindowState& state, const ControlDescription& control) {
  for (auto& candidate : state.controls) {
    if (candidate.description == &control) return &candidate;
  }
  return nullptr;
}

WindowState* FindWindowStateByHandle(HWND hwnd) {
  // States that are not loaded hold a null handle, so a search for null would otherwise return the
  // first of them.
  if (hwnd == nullptr) return nullptr;
  for (auto& state : TheRegistry().windows) {
    if (state->hwnd == hwnd) return state.get();
  }
  return nullptr;
}

// Returns a copy, so the caller works on the windows after the lock is released. RunModal needs
// this: EnableWindow sends messages, and handling them may take the same mutex.
std::vector<HWND> LoadedWindowHandles() {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  std::vector<HWND> handles;
  for (auto& state : TheRegistry().windows) {
    if (IsLoaded(*state)) handles.push_back(state->hwnd);
  }
  return handles;
}

bool IsLoaded(const WindowState& state) { return state.hwnd != nullptr && IsWindow(state.hwnd); }

HWND WindowHandle(const WindowDescription& window) {
  WindowState* state = FindWindowState(window);
  return state != nullptr && IsLoaded(*state) ? state->hwnd : nullptr;
}

HWND ControlHandle(const WindowDescription& window, const ControlDescription& control) {
  WindowState* state = FindWindowState(window);
  if (state == nullptr || !IsLoaded(*state)) return nullptr;
  ControlState* found = FindControlState(*state, control);
  // Null also while the window is still being built and this control has not had its turn.
  return found != nullptr ? found->hwnd : nullptr;
}

HICON LargeIcon() { return TheRegistry().largeIcon.get(); }
HICON SmallIcon() { return TheRegistry().smallIcon.get(); }
}  // namespace toolkit_detail

using namespace toolkit_detail;

bool RegisterWindowDescriptions(const WindowDescription* const* windows, int count) {
  if (count < 0 || (count > 0 && windows == nullptr)) return false;
  Registry& registry = TheRegistry();
  // Collects the new descriptions before the table is touched; a fault in the third of three
  // leaves the first two unregistered as well.
  std::vector<const WindowDescription*> added;
  for (int i = 0; i < count; ++i) {
    if (!WindowHoldsTogether(windows[i])) return false;
    if (FindWindowState(*windows[i]) != nullptr) continue;  // kept already
    // A different description with a name already in the table refuses the whole call, whereas
    // registering the same object again succeeds.
    for (const auto& state : registry.windows) {
      if (std::strcmp(state->description->name, windows[i]->name) == 0) return false;
    }
    for (const WindowDescription* other : added) {
      // The same object listed twice is no name clash; the second entry is skipped when the states
      // are added.
      if (other == windows[i]) continue;
      if (std::strcmp(other->name, windows[i]->name) == 0) return false;
    }
    added.push_back(windows[i]);
  }
  // Comes before the table grows, so a failure here also leaves it unchanged.
  if (!SetUpClasses(registry)) return false;

  // The checks above read the table without the lock, which is allowed on the user-interface
  // thread; growing it needs the lock against readers on other threads.
  std::lock_guard<std::mutex> lock(registry.mutex);
  for (const WindowDescription* window : added) {
    if (FindWindowState(*window) != nullptr) continue;  // listed twice in this call
    auto state = std::make_unique<WindowState>();
    state->description = window;
    // The controls are filled in before the state enters the table, and the list does not grow
    // here afterwards, so pointers from FindControlState stay valid.
    for (int i = 0; i < window->controlCount; ++i) {
      ControlState control;
      control.description = window->controls[i];
      state->controls.push_back(control);
    }
    registry.windows.push_back(std::move(state));
  }
  return true;
}

bool AnyProgramWindowExists() {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  for (auto& state : TheRegistry().windows) {
    if (IsLoaded(*state)) return true;
  }
  return false;
}

bool ControlExists(const WindowDescription& window, const ControlDescription& control) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  WindowState* state = FindWindowState(window);
  if (state == nullptr || !IsLoaded(*state)) return false;
  ControlState* found = FindControlState(*state, control);
  // A control's system window can end before its parent does, so its handle is tested separately.
  return found != nullptr && found->hwnd != nullptr && IsWindow(found->hwnd);
}

void ShutdownWindows() {
  Registry& registry = TheRegistry();
  // Makes a second call, or one without a successful registration, do nothing.
  if (!registry.classesRegistered) return;
  // Windows still open keep their classes; the process ends right after.
  HINSTANCE instance = GetModuleHandleW(nullptr);
  UnregisterControlClasses(instance);
  UnregisterWindowClass(instance);
  registry.largeIcon.reset();
  registry.smallIcon.reset();
  // A later registration would set up classes and icons anew.
  registry.classesRegistered = false;
}

}  // namespace platform
