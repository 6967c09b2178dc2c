#pragma once
// The gate that every call from an engine's thread into the program passes, so
// that the end of the program can shut the calls out and wait for those under
// way.
namespace platform {

// begin is asked right before each call (any thread): false once the end of
// the program has begun, and the call is then not made. A true answer is
// matched by end once the call has returned. Either may be null.
struct CallbackGate {
  bool (*begin)();
  void (*end)();
};

// Passage through `gate` for one call, held while the call runs; granted when
// no gate is set.
class CallbackPass {
 public:
  explicit CallbackPass(const CallbackGate* gate) {
    if (gate != nullptr && gate->begin != nullptr && !gate->begin()) return;
    granted_ = true;
    if (gate != nullptr) end_ = gate->end;
  }
  ~CallbackPass() {
    if (end_ != nullptr) end_();
  }
  CallbackPass(const CallbackPass&) = delete;
  CallbackPass& operator=(const CallbackPass&) = delete;
  explicit operator bool() const { return granted_; }

 private:
  void (*end_)() = nullptr;
  bool granted_ = false;
};

}  // namespace platform
