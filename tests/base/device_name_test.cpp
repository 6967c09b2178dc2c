// The device names that the download and the extractor both refuse to create
// a file under.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/base/device_name.h"

namespace {

// `name` in the ANSI code page, or false when the code page cannot write it
// exactly (the superscript digits are missing from some, and best fit would
// turn a superscript 4 into a 4).
bool ToAnsi(const std::wstring& name, std::string* ansi) {
  constexpr DWORD kExactly = WC_NO_BEST_FIT_CHARS;
  BOOL substituted = FALSE;
  const int size = static_cast<int>(name.size());
  const int length =
      WideCharToMultiByte(CP_ACP, kExactly, name.data(), size, nullptr, 0, nullptr, &substituted);
  if (length <= 0 || substituted) return false;
  ansi->assign(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, kExactly, name.data(), size, &(*ansi)[0], length, nullptr,
                      &substituted);
  return !substituted;
}

TEST(DeviceNames, AreKnownInAnyCaseWithOrWithoutAnExtension) {
  const struct {
    const wchar_t* name;
    bool device;
  } cases[] = {
      {L"CON", true},
      {L"con", true},
      {L"Prn.txt", true},
      {L"AUX.tar.gz", true},
      {L"nul", true},
      {L"NUL .txt", true},
      {L"CONIN$", true},
      {L"conout$.log", true},
      {L"COM0", true},
      {L"com1.zip", true},
      {L"COM9.x", true},
      {L"lpt0", true},
      {L"LPT5.log", true},
      {L"Lpt9", true},
      {L"COM\u00B9", true},
      {L"com\u00B2.txt", true},
      {L"LPT\u00B3", true},
      {L"lpt\u00B9.dat", true},
      {L"", false},
      {L"CONFIG.SYS", false},
      {L"console.txt", false},
      {L"COM10.txt", false},
      {L"LPT", false},
      {L"lpt.txt", false},
      {L"COMA", false},
      {L"COM\u2074", false},
      {L"nul_x", false},
      {L"auxiliary", false},
      {L"xCON", false},
      {L".con", false},
      {L"CONIN", false},
      {L"CONOUT", false},
  };
  for (const auto& c : cases) {
    const std::wstring name = c.name;
    SCOPED_TRACE(testing::PrintToString(name));
    EXPECT_EQ(c.device, platform::IsDeviceName(name));
    std::string ansi;
    if (ToAnsi(name, &ansi)) {
      EXPECT_EQ(c.device, platform::IsAnsiDeviceName(ansi));
    }
  }
}

}  // namespace
