#pragma once
// Start-up, clean-up list and the end of the program.
#include <cstdint>

namespace platform {

struct WindowDescription;
struct CallbackGate;

// Sets the toolkit up on the calling thread, which becomes the user-interface
// thread: process heap for blocks, OLE, the program directory (made current),
// the hidden window that takes end requests from other threads, the bounds of
// the constant data, the download engine and extractor connected, and the
// window descriptions checked. Descriptions that do not hold together are the
// fatal error "载入窗口模板数据段出错!", a hand-over window that cannot be made
// "创建接收结束请求的隐藏窗口失败!".
void InitializeToolkit(const WindowDescription* const* windows, int count);

// The gate through which the engines call into the program: shut once the end
// has begun, which then waits for the calls under way. The program's start-up
// connects the download engine to it.
const CallbackGate* ProgramCallbackGate();

// Adds `routine` to the clean-up list unless it is there already. The list runs
// once, in registration order, on the user-interface thread when the program
// ends, and is dropped after a fatal error.
void RegisterCleanup(void (*routine)());

// Ends the program with `exitCode`: on the user-interface thread window events
// and ticks are held for good, the clean-up list runs, the platform shuts down
// and the process ends; any other thread hands the request over synchronously
// and stays blocked, or ends the process itself, without clean-up, when the
// hand-over is no longer possible.
[[noreturn]] void EndProgram(int32_t exitCode);

// Shows the box "错误" with "运行时出错!" and the message after "错误信息：",
// then drops the clean-up list and ends the program with -1. Any thread.
[[noreturn]] void FatalError(const char* message);

// True on the thread that called InitializeToolkit.
bool OnUserInterfaceThread();

// The platform's exit path after the program's entry has returned: no further
// callbacks from the engine, a wait for those under way (one of them may end
// the program itself), then the clean-up list, the shut-down and the process
// exit with code 0.
[[noreturn]] void ExitAfterEntry();

}  // namespace platform
