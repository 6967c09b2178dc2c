/*
 * Prepares one run of the real program for the end-to-end tests and watches it from outside. The
 * constructor copies the executable into the program directory and Start launches it; the window
 * waits and ExitCode use that process, so they need Start first. SaveScreenshot works without a
 * run.
 */
#include "tests/e2e/updater_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace testing_support;

namespace e2e {

std::wstring StartTitle() { return Wide936("《QuorvelVentis》升级程序"); }
std::wstring ProgressTitle() { return Wide936("《QuorvelVentis》正在更新中...."); }

// Puts the path under drive Z:, which Wine maps to the Unix root by default: "/tmp/a" becomes
// "Z:\tmp\a".
std::string HostPath(const std::string& unixPath) {
  std::string path = "Z:" + unixPath;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

UpdaterRun::UpdaterRun(const std::string& programFolder) {
  // dir() gives folder_ once it is set and root_ otherwise, so this must precede the copy.
  if (!programFolder.empty()) folder_ = std::make_unique<TempDir>(root_, programFolder);
  std::string exe = dir().file("QuorvelUpdater.exe");
  if (!CopyFileA(HostPath(UPDATER_EXE).c_str(), exe.c_str(), FALSE))
    throw std::runtime_error("cannot copy the program");
}

void UpdaterRun::Start() {
  std::string cmd = "\"" + dir().file("QuorvelUpdater.exe") + "\"";
  // The program must not depend on where it is started from: start it
  // elsewhere and let it find its own directory.
  process_ = std::make_unique<WatchedProcess>(std::wstring(cmd.begin(), cmd.end()), L"C:\\");
}

HWND UpdaterRun::WaitForStartWindow(DWORD timeoutMs) {
  return WaitForWindow(process_->id(), StartTitle(), timeoutMs);
}

HWND UpdaterRun::WaitForProgressWindow(DWORD timeoutMs) {
  return WaitForWindow(process_->id(), ProgressTitle(), timeoutMs);
}

DWORD UpdaterRun::ExitCode(DWORD timeoutMs) {
  // Nonzero, so that a wait which leaves it untouched does not look like a normal exit with 0.
  DWORD code = 0xDEADu;
  EXPECT_TRUE(process_->WaitForExit(timeoutMs, &code)) << "the program did not end";
  return code;
}

void SaveScreenshot(const std::string& name) {
  const char* folder = std::getenv("UPDATER_ARTIFACTS");
  if (!folder || !*folder) return;
  HDC screen = GetDC(nullptr);
  int width = GetSystemMetrics(SM_CXSCREEN);
  int height = GetSystemMetrics(SM_CYSCREEN);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A positive height means bottom-up rows, the order a BMP file stores, so the bits can be
  // written out unchanged.
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
  SelectObject(memory, old);

  // Rows are padded to a multiple of 4 bytes: a width of 1366 needs 4098 bytes and takes 4100.
  DWORD stride = ((static_cast<DWORD>(width) * 3 + 3) & ~3u);
  DWORD imageSize = stride * static_cast<DWORD>(height);
  BITMAPFILEHEADER header = {};
  header.bfType = 0x4D42;
  header.bfOffBits = sizeof header + sizeof info.bmiHeader;
  header.bfSize = header.bfOffBits + imageSize;
  std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
  bytes.append(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
  bytes.append(static_cast<const char*>(bits), imageSize);
  WriteFileBytes(HostPath(std::string(folder) + "/" + name + ".bmp"), bytes);

  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

}  // namespace e2e
