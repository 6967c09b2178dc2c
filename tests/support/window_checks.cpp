#include "tests/support/window_checks.h"

#include <gtest/gtest.h>

namespace testing_support {

void ExpectFixedFrame(HWND window) {
  LONG style = GetWindowLongW(window, GWL_STYLE);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_FALSE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  LONG exStyle = GetWindowLongW(window, GWL_EXSTYLE);
  EXPECT_FALSE(exStyle & WS_EX_APPWINDOW);
  EXPECT_FALSE(exStyle & WS_EX_TOPMOST);
}

}  // namespace testing_support
