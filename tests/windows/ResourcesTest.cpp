// The resources the programs carry, read back from the built executables the way the system and
// Explorer read them: the version record, the About entry's string and the icon of recmorph.exe,
// and the manifest of every program.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "WinTestSupport.h"
#include "kernel/exe_path.h"
#include "res/resource.h"

namespace {

// Resource types (winuser.h spells them for the narrow calls only, as this build has no UNICODE).
const LPCWSTR kRtIcon = MAKEINTRESOURCEW(3);
const LPCWSTR kRtGroupIcon = MAKEINTRESOURCEW(14);
const LPCWSTR kRtManifest = MAKEINTRESOURCEW(24);

// A program of the build, found beside this test program.
std::wstring ProgramPath(const wchar_t* name) {
  const auto self = testsupport::PathFromUtf8(kernel::ExecutablePathNarrow());
  return (self.parent_path() / name).wstring();
}

// A program loaded for its resources only: none of its code runs.
class ResourceModule {
 public:
  explicit ResourceModule(const std::wstring& path)
      : m_hModule(::LoadLibraryExW(path.c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  ~ResourceModule() {
    if (m_hModule) ::FreeLibrary(m_hModule);
  }
  ResourceModule(const ResourceModule&) = delete;
  ResourceModule& operator=(const ResourceModule&) = delete;

  HMODULE get() const { return m_hModule; }

  // The bytes of one resource; empty when the module has none of that type and name.
  std::string Bytes(LPCWSTR type, LPCWSTR name) const {
    HRSRC hRes = ::FindResourceW(m_hModule, name, type);
    if (!hRes) return {};
    HGLOBAL hData = ::LoadResource(m_hModule, hRes);
    const void* data = hData ? ::LockResource(hData) : nullptr;
    if (!data) return {};
    return std::string(static_cast<const char*>(data), ::SizeofResource(m_hModule, hRes));
  }

 private:
  HMODULE m_hModule;
};

class RecMorphVersionRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::wstring path = ProgramPath(L"recmorph.exe");
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "recmorph.exe has no version record";
    m_record.resize(size);
    ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, size, m_record.data()));
  }

  // The value at a path of the record; empty when it is missing.
  std::string Value(const std::wstring& sub) {
    void* data = nullptr;
    UINT len = 0;
    if (!::VerQueryValueW(m_record.data(), sub.c_str(), &data, &len) || !data) return {};
    return std::string(static_cast<const char*>(data), len);
  }

  std::wstring String(const wchar_t* name) {
    void* data = nullptr;
    UINT len = 0;
    const std::wstring sub = std::wstring(L"\\StringFileInfo\\080403a8\\") + name;
    if (!::VerQueryValueW(m_record.data(), sub.c_str(), &data, &len) || !data) return L"<missing>";
    return std::wstring(static_cast<const wchar_t*>(data));
  }

  std::vector<char> m_record;
};

TEST_F(RecMorphVersionRecord, ChineseSimplifiedCodePage936) {
  const std::string translation = Value(L"\\VarFileInfo\\Translation");
  ASSERT_EQ(translation.size(), 4u);
  WORD pair[2];
  memcpy(pair, translation.data(), sizeof pair);
  EXPECT_EQ(pair[0], 0x0804);
  EXPECT_EQ(pair[1], 936);
}

TEST_F(RecMorphVersionRecord, StringsAndNumericVersions) {
  struct Case {
    const wchar_t* name;
    const wchar_t* value;
  };
  const Case cases[] = {
      {L"CompanyName", L"视频归档助手"},      {L"FileDescription", L"视频归档助手"},
      {L"InternalName", L"视频归档助手"},     {L"LegalCopyright", L"视频归档助手"},
      {L"OriginalFilename", L"视频归档助手"}, {L"ProductName", L"视频归档助手"},
      {L"FileVersion", L"3.1.0.0"},           {L"ProductVersion", L"3.1.0.0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(String(c.name), c.value) << testsupport::Utf8Of(c.name);
  }

  const std::string fixed = Value(L"\\");
  ASSERT_EQ(fixed.size(), sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO info;
  memcpy(&info, fixed.data(), sizeof info);
  EXPECT_EQ(info.dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(info.dwFileVersionMS, 0x00020000u);  // 2.0
  EXPECT_EQ(info.dwFileVersionLS, 0u);           // .0.0
  EXPECT_EQ(info.dwProductVersionMS, 0x00020000u);
  EXPECT_EQ(info.dwProductVersionLS, 0u);
}

TEST(RecMorphResources, AboutEntryString) {
  ResourceModule module(ProgramPath(L"recmorph.exe"));
  ASSERT_NE(module.get(), nullptr);
  wchar_t text[64] = {};
  ASSERT_GT(::LoadStringW(module.get(), IDS_ABOUTBOX, text, 64), 0);
  EXPECT_STREQ(text, L"关于 RecMorph(&A)...");
}

#pragma pack(push, 2)
struct IconGroupEntry {  // GRPICONDIRENTRY: an image of an icon group, as a resource holds it
  BYTE bWidth, bHeight, bColorCount, bReserved;
  WORD wPlanes, wBitCount;
  DWORD dwBytesInRes;
  WORD nId;
};
#pragma pack(pop)

TEST(RecMorphResources, IconIsOneImage59x60With32Bits) {
  ResourceModule module(ProgramPath(L"recmorph.exe"));
  ASSERT_NE(module.get(), nullptr);

  // The group: one image, 59 x 60, 32 bits per pixel.
  const std::string group = module.Bytes(kRtGroupIcon, MAKEINTRESOURCEW(IDR_MAINFRAME));
  ASSERT_EQ(group.size(), 6 + sizeof(IconGroupEntry));
  WORD head[3];
  memcpy(head, group.data(), sizeof head);
  EXPECT_EQ(head[1], 1) << "not an icon";
  EXPECT_EQ(head[2], 1) << "images";
  IconGroupEntry entry;
  memcpy(&entry, group.data() + 6, sizeof entry);
  EXPECT_EQ(entry.bWidth, 59);
  EXPECT_EQ(entry.bHeight, 60);
  EXPECT_EQ(entry.wBitCount, 32);

  // The image itself: a 32-bit DIB whose alpha keeps the rounded corners clear and whose tile is
  // blue (a red tile would mean the colour bytes were written in the wrong order).
  const std::string image = module.Bytes(kRtIcon, MAKEINTRESOURCEW(entry.nId));
  ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER) + 59 * 60 * 4);
  BITMAPINFOHEADER bih;
  memcpy(&bih, image.data(), sizeof bih);
  EXPECT_EQ(bih.biWidth, 59);
  EXPECT_EQ(bih.biHeight, 2 * 60);  // colour image and mask
  EXPECT_EQ(bih.biBitCount, 32);
  const auto pixel = [&](int x, int y) {  // B, G, R, A; the bottom row comes first
    const size_t at = sizeof bih + (size_t(59 - y) * 59 + x) * 4;
    return std::vector<unsigned char>(image.begin() + at, image.begin() + at + 4);
  };
  EXPECT_EQ(pixel(0, 0)[3], 0) << "corner";
  const auto tile = pixel(3, 30);
  EXPECT_EQ(tile[3], 255);
  EXPECT_GT(tile[0], tile[2]) << "blue over red";

  // What the window and the About box get from the system.
  HICON hIcon = static_cast<HICON>(
      ::LoadImageW(module.get(), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, 0, 0, 0));
  ASSERT_NE(hIcon, nullptr);
  ICONINFO info = {};
  ASSERT_TRUE(::GetIconInfo(hIcon, &info));
  BITMAP colour = {};
  ASSERT_TRUE(info.hbmColor != nullptr);
  ASSERT_GT(::GetObjectW(info.hbmColor, sizeof colour, &colour), 0);
  EXPECT_EQ(colour.bmWidth, 59);
  EXPECT_EQ(colour.bmHeight, 60);
  EXPECT_EQ(colour.bmBitsPixel, 32);
  ::DeleteObject(info.hbmColor);
  ::DeleteObject(info.hbmMask);
  ::DestroyIcon(hIcon);
}

// Every program carries the manifest: the invoker's level, Common Controls 6 for any processor
// (an x86-only dependency would keep a 64-bit program from starting) and UTF-8 as its code page.
class ProgramManifest : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(ProgramManifest, InvokerCommonControls6AndUtf8) {
  ResourceModule module(ProgramPath(GetParam()));
  ASSERT_NE(module.get(), nullptr);
  const std::string manifest = module.Bytes(kRtManifest, MAKEINTRESOURCEW(1));
  ASSERT_FALSE(manifest.empty());
  for (const char* needle :
       {"level=\"asInvoker\" uiAccess=\"false\"", "name=\"Microsoft.Windows.Common-Controls\"",
        "version=\"6.0.0.0\" processorArchitecture=\"*\"", ">UTF-8</activeCodePage>"}) {
    EXPECT_NE(manifest.find(needle), std::string::npos) << needle;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramManifest,
                         ::testing::Values(L"recmorph.exe", L"ClipRemuxer.exe", L"tqvdump.exe"));

}  // namespace
