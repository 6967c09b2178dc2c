// Reads the program's resources back from an executable that links the same
// resource object as the updater, through the API Windows itself uses.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The returned length leaves out the terminator, so the string holds the path alone.
std::wstring OwnPath() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::wstring(path, n);
}

// Holds this executable's whole version block for the tests to query. VerQueryValueW returns
// pointers into block_, so they are not freed and stay valid only while the vector is unchanged.
class VersionInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::wstring path = OwnPath();
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    // A failed assertion in SetUp keeps the test body from running on an empty block.
    ASSERT_GT(size, 0u) << "no version information, error " << GetLastError();
    block_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block_.data()));
  }

  // The query names language 0x0804 and code page 0x04b0, the same pair the translation test
  // expects. A string that is not found comes back as "<missing>", so a failed comparison tells it
  // from an empty one.
  std::wstring String(const wchar_t* name) {
    const std::wstring query = std::wstring(L"\\StringFileInfo\\080404b0\\") + name;
    void* value = nullptr;
    UINT chars = 0;
    if (!VerQueryValueW(block_.data(), query.c_str(), &value, &chars) || !value) {
      return L"<missing>";
    }
    return std::wstring(static_cast<const wchar_t*>(value));
  }

  std::vector<char> block_;
};

TEST_F(VersionInfo, FixedVersionsAreSix) {
  void* value = nullptr;
  UINT size = 0;
  ASSERT_TRUE(VerQueryValueW(block_.data(), L"\\", &value, &size));
  ASSERT_EQ(size, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // Each half holds two 16-bit parts, the higher first: 0x00060000 is 6.0, and with a lower half
  // of 0 the version reads 6.0.0.0.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00060000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00060000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

TEST_F(VersionInfo, TranslationIsSimplifiedChineseUnicode) {
  void* value = nullptr;
  UINT size = 0;
  ASSERT_TRUE(VerQueryValueW(block_.data(), L"\\VarFileInfo\\Translation", &value, &size));
  // Four bytes are exactly one pair of language and code page, so no second translation is
  // present.
  ASSERT_EQ(size, 4u);
  const auto* pair = static_cast<const WORD*>(value);
  EXPECT_EQ(pair[0], 0x0804);
  // 1200 is 0x04b0 in decimal, the code page in the key that String() looks under.
  EXPECT_EQ(pair[1], 1200);
}

TEST_F(VersionInfo, StringsReadBackAsWritten) {
  // Escapes rather than literals: these must not depend on how this file is read.
  const std::wstring description = L"Quorvel\u81ea\u52a8\u5347\u7ea7\u7a0b\u5e8f";
  EXPECT_EQ(String(L"FileVersion"), L"6.0.0.0");
  EXPECT_EQ(String(L"ProductVersion"), L"6.0.0.0");
  EXPECT_EQ(String(L"FileDescription"), description);
  EXPECT_EQ(String(L"Comments"), description);
  EXPECT_EQ(String(L"ProductName"), L"Quorvel \u5347\u7ea7\u7a0b\u5e8f");
}

TEST(Icon, StoredImageIs48PixelsIn32BitColour) {
  HRSRC group = FindResourceW(nullptr, L"DEFAULT_ICON", MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */);
  ASSERT_NE(group, nullptr);
  // LockResource gives a pointer into the loaded module, so there is nothing to release.
  auto* dir = static_cast<BYTE*>(LockResource(LoadResource(nullptr, group)));
  ASSERT_NE(dir, nullptr);
  // GRPICONDIR: reserved, type, count, then 14-byte entries.
  const WORD count = *reinterpret_cast<const WORD*>(dir + 4);
  ASSERT_EQ(count, 1);
  // The header takes three 16-bit fields, so the first entry starts at byte 6. Within it, width
  // and height are the first two bytes and the bit count is at byte 6.
  const BYTE* entry = dir + 6;
  EXPECT_EQ(entry[0], 48);
  EXPECT_EQ(entry[1], 48);
  EXPECT_EQ(*reinterpret_cast<const WORD*>(entry + 6), 32);

  // The group holds only descriptions; the picture is a separate resource, found through the id
  // this call picks.
  const int id = LookupIconIdFromDirectoryEx(dir, TRUE, 48, 48, LR_DEFAULTCOLOR);
  ASSERT_NE(id, 0);
  HRSRC image = FindResourceW(nullptr, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3) /* RT_ICON */);
  ASSERT_NE(image, nullptr);
  const auto* header =
      static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(nullptr, image)));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->biWidth, 48);
  EXPECT_EQ(header->biHeight, 96);  // colour and mask stacked
  EXPECT_EQ(header->biBitCount, 32);

  // Straight alpha: the rounded corners are clear, the middle is opaque.
  const auto* pixels = reinterpret_cast<const BYTE*>(header + 1);
  // Rows are stored bottom-up, four bytes per pixel with alpha last. The top left pixel is
  // therefore in stored row 47, with its alpha at (47 * 48 + 0) * 4 + 3 = 9027.
  auto alpha = [&](int x, int y_from_top) { return pixels[((47 - y_from_top) * 48 + x) * 4 + 3]; };
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(47, 47), 0);
  EXPECT_EQ(alpha(24, 24), 255);
}

TEST(Icon, LoadsAs48By48With32BitColour) {
  // Loaded without LR_SHARED, so the icon belongs to this test and is destroyed at its end.
  HICON icon = static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), L"DEFAULT_ICON", IMAGE_ICON, 48, 48, 0));
  ASSERT_NE(icon, nullptr) << "error " << GetLastError();
  ICONINFO info = {};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  ASSERT_NE(info.hbmColor, nullptr);
  BITMAP bm = {};
  ASSERT_TRUE(GetObjectW(info.hbmColor, sizeof(bm), &bm));
  EXPECT_EQ(bm.bmWidth, 48);
  EXPECT_EQ(bm.bmHeight, 48);
  EXPECT_EQ(bm.bmBitsPixel, 32);

  // The alpha survives loading: read the colour bitmap back as 32-bit DIB.
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = 48;
  bi.bmiHeader.biHeight = -48;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  // One DWORD per pixel in 48 rows of 48, the size GetDIBits fills with the header above.
  std::vector<DWORD> pixels(48 * 48);
  HDC dc = GetDC(nullptr);
  const int rows = GetDIBits(dc, info.hbmColor, 0, 48, pixels.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  EXPECT_EQ(rows, 48);
  EXPECT_EQ(pixels[0] >> 24, 0u);
  // With rows running top-down, the middle pixel is at 24 * 48 + 24 = 1176. Alpha is the highest
  // byte of the DWORD, so the shift leaves it alone.
  EXPECT_EQ(pixels[24 * 48 + 24] >> 24, 0xFFu);

  // GetIconInfo creates both bitmaps for the caller, and destroying the icon does not free them.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyIcon(icon);
}

// The resource carries no terminator, so its length comes from SizeofResource. Each failure gives
// an empty string, which the caller has to check for.
std::string ManifestText() {
  HRSRC res = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24) /* RT_MANIFEST */);
  if (!res) return std::string();
  const char* data = static_cast<const char*>(LockResource(LoadResource(nullptr, res)));
  return data ? std::string(data, SizeofResource(nullptr, res)) : std::string();
}

// The text of the first element named |tag| that contains |marker|.
std::string ElementWith(const std::string& xml, const std::string& tag, const std::string& marker) {
  // The search matches the beginning of a tag name, so a longer name with the same start is
  // considered too. Going on from at + 1 lets elements without the marker be passed over until one
  // has it.
  for (size_t at = xml.find("<" + tag); at != std::string::npos; at = xml.find("<" + tag, at + 1)) {
    const size_t end = xml.find('>', at);
    if (end == std::string::npos) break;
    std::string element = xml.substr(at, end - at + 1);
    if (element.find(marker) != std::string::npos) return element;
  }
  return std::string();
}

TEST(Manifest, AsksForCommonControlsSixAsInvoker) {
  const std::string xml = ManifestText();
  ASSERT_FALSE(xml.empty()) << "no RT_MANIFEST resource 1";
  const std::string controls =
      ElementWith(xml, "assemblyIdentity", "name=\"Microsoft.Windows.Common-Controls\"");
  ASSERT_FALSE(controls.empty()) << xml;
  EXPECT_NE(controls.find("version=\"6.0.0.0\""), std::string::npos) << controls;
  EXPECT_NE(controls.find("publicKeyToken=\"6595b64144ccf1df\""), std::string::npos) << controls;
  EXPECT_NE(controls.find("type=\"win32\""), std::string::npos) << controls;
  // It must sit inside a dependency, or the loader ignores it.
  const size_t dependency = xml.find("<dependentAssembly>");
  ASSERT_NE(dependency, std::string::npos);
  EXPECT_LT(dependency, xml.find(controls));

  const std::string level = ElementWith(xml, "requestedExecutionLevel", "level=");
  EXPECT_NE(level.find("level=\"asInvoker\""), std::string::npos) << xml;
}

TEST(Manifest, ActivatesCommonControlsSix) {
  // The process's default activation context comes from the manifest, so
  // comctl32 must be redirected into the version 6 side-by-side assembly.
  // (Its DllGetVersion is no proof: some implementations report 5 for both.)
  ACTCTX_SECTION_KEYED_DATA redirect = {};
  // The call requires the structure size to be filled in beforehand.
  redirect.cbSize = sizeof(redirect);
  EXPECT_TRUE(FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION,
                                       L"comctl32.dll", &redirect))
      << "error " << GetLastError();

  INITCOMMONCONTROLSEX init = {sizeof(init), ICC_STANDARD_CLASSES};
  // Calling into comctl32 makes sure it is loaded, since GetModuleHandleW finds only modules
  // already in the process.
  ASSERT_TRUE(InitCommonControlsEx(&init));
  HMODULE comctl = GetModuleHandleW(L"comctl32.dll");
  ASSERT_NE(comctl, nullptr);
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(comctl, path, MAX_PATH);
  ASSERT_GT(n, 0u);
  std::wstring lower(path, n);
  // The case of the path is not fixed, so it is lowered before the search. A side-by-side folder
  // carries the assembly name and version in its own name, which is what the two checks look for.
  CharLowerBuffW(&lower[0], n);
  EXPECT_NE(lower.find(L"microsoft.windows.common-controls_"), std::wstring::npos) << lower;
  EXPECT_NE(lower.find(L"_6.0."), std::wstring::npos) << lower;
}

}  // namespace
