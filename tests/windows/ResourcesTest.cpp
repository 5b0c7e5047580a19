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

// The icon group of recmorph.exe and its images, as the resources hold them.
class RecMorphIcon : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(m_module.get(), nullptr);
    m_group = m_module.Bytes(kRtGroupIcon, MAKEINTRESOURCEW(IDR_MAINFRAME));
    ASSERT_GE(m_group.size(), 6u);
    WORD head[3];
    memcpy(head, m_group.data(), sizeof head);
    ASSERT_EQ(head[1], 1) << "not an icon";
    ASSERT_EQ(m_group.size(), 6 + head[2] * sizeof(IconGroupEntry));
    for (WORD i = 0; i < head[2]; ++i) {
      IconGroupEntry entry;
      memcpy(&entry, m_group.data() + 6 + i * sizeof entry, sizeof entry);
      m_entries.push_back(entry);
    }
  }

  // The entry for a square size (256 is written as 0); null when the group has none.
  const IconGroupEntry* Entry(int size) const {
    for (const IconGroupEntry& e : m_entries) {
      if (e.bWidth == size % 256 && e.bHeight == size % 256) return &e;
    }
    return nullptr;
  }

  ResourceModule m_module{ProgramPath(L"recmorph.exe")};
  std::string m_group;
  std::vector<IconGroupEntry> m_entries;
};

constexpr int kIconSizes[] = {16, 32, 48, 256};

// The pixels of an icon as the system made it: top row first, B, G, R, A each.
std::vector<unsigned char> IconPixels(HICON hIcon, int* width, int* height, int* bits) {
  ICONINFO info = {};
  if (!::GetIconInfo(hIcon, &info)) return {};
  BITMAP colour = {};
  std::vector<unsigned char> pixels;
  if (info.hbmColor && ::GetObjectW(info.hbmColor, sizeof colour, &colour) > 0) {
    *width = colour.bmWidth;
    *height = colour.bmHeight;
    *bits = colour.bmBitsPixel;
    BITMAPINFO bmi = {};
    bmi.bmiHeader = {
        sizeof(BITMAPINFOHEADER), colour.bmWidth, -colour.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    pixels.resize(size_t(colour.bmWidth) * colour.bmHeight * 4);
    HDC screen = ::GetDC(nullptr);
    if (::GetDIBits(screen, info.hbmColor, 0, colour.bmHeight, pixels.data(), &bmi,
                    DIB_RGB_COLORS) != colour.bmHeight) {
      pixels.clear();
    }
    ::ReleaseDC(nullptr, screen);
  }
  if (info.hbmColor) ::DeleteObject(info.hbmColor);
  if (info.hbmMask) ::DeleteObject(info.hbmMask);
  return pixels;
}

// 16, 32, 48 and 256 pixels square, 32 bits per pixel each: 32-bit DIBs up to 48, the 256 one
// PNG-compressed, as the system stores large icons.
TEST_F(RecMorphIcon, GroupHoldsFourSquareImagesWith32Bits) {
  ASSERT_EQ(m_entries.size(), 4u);
  for (int size : kIconSizes) {
    SCOPED_TRACE(size);
    const IconGroupEntry* entry = Entry(size);
    ASSERT_NE(entry, nullptr) << "no image of this size";
    EXPECT_EQ(entry->wBitCount, 32);
    const std::string image = m_module.Bytes(kRtIcon, MAKEINTRESOURCEW(entry->nId));
    ASSERT_EQ(image.size(), entry->dwBytesInRes);
    if (size == 256) {
      ASSERT_GE(image.size(), 24u);
      EXPECT_EQ(image.substr(0, 8), "\x89PNG\r\n\x1a\n");
      EXPECT_EQ(image.substr(16, 8), std::string("\0\0\1\0\0\0\1\0", 8)) << "IHDR: 256 x 256";
      continue;
    }
    // A 32-bit DIB whose alpha keeps the rounded corners clear and whose tile is blue (a red
    // tile would mean the colour bytes were written in the wrong order).
    ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER) + size_t(size) * size * 4);
    BITMAPINFOHEADER bih;
    memcpy(&bih, image.data(), sizeof bih);
    EXPECT_EQ(bih.biWidth, size);
    EXPECT_EQ(bih.biHeight, 2 * size);  // colour image and mask
    EXPECT_EQ(bih.biBitCount, 32);
    const auto pixel = [&](int x, int y) {  // B, G, R, A; the bottom row comes first
      const size_t at = sizeof bih + (size_t(size - 1 - y) * size + x) * 4;
      return std::vector<unsigned char>(image.begin() + at, image.begin() + at + 4);
    };
    EXPECT_LT(pixel(0, 0)[3], 64) << "corner";
    const auto tile = pixel(size / 2, 1);
    EXPECT_EQ(tile[3], 255);
    EXPECT_GT(tile[0], tile[2]) << "blue over red";
  }
}

// What the window, the task bar and Explorer get from the system when they ask for each size:
// the image drawn at that size, not another one scaled.
TEST_F(RecMorphIcon, SystemPicksTheImageOfEachSize) {
  for (int size : kIconSizes) {
    SCOPED_TRACE(size);
    const IconGroupEntry* entry = Entry(size);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(
        ::LookupIconIdFromDirectoryEx(reinterpret_cast<PBYTE>(const_cast<char*>(m_group.data())),
                                      TRUE, size, size, LR_DEFAULTCOLOR),
        entry->nId);

    HICON hIcon = static_cast<HICON>(
        ::LoadImageW(m_module.get(), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, size, size, 0));
    ASSERT_NE(hIcon, nullptr);
    int width = 0, height = 0, bits = 0;
    const std::vector<unsigned char> pixels = IconPixels(hIcon, &width, &height, &bits);
    ::DestroyIcon(hIcon);
    EXPECT_EQ(width, size);
    EXPECT_EQ(height, size);
    EXPECT_EQ(bits, 32);
    ASSERT_EQ(pixels.size(), size_t(size) * size * 4);
    if (size == 256) {
      EXPECT_LT(pixels[3], 64) << "corner";
      const unsigned char* tile = &pixels[(size_t(8) * size + size / 2) * 4];
      EXPECT_EQ(tile[3], 255);
      EXPECT_GT(tile[0], tile[2]) << "blue over red";
      continue;
    }
    // The same pixels as the image of that size in the resources.
    const std::string image = m_module.Bytes(kRtIcon, MAKEINTRESOURCEW(entry->nId));
    ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER) + pixels.size());
    int differing = 0;
    for (int y = 0; y < size; ++y) {
      const char* row = image.data() + sizeof(BITMAPINFOHEADER) + size_t(size - 1 - y) * size * 4;
      differing += memcmp(row, &pixels[size_t(y) * size * 4], size_t(size) * 4) != 0;
    }
    EXPECT_EQ(differing, 0) << "rows differing from the " << size << " px image";
  }
  // At 16 px the perforations stay apart: the first one is a light pixel of its own.
  HICON hSmall = static_cast<HICON>(
      ::LoadImageW(m_module.get(), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, 16, 16, 0));
  ASSERT_NE(hSmall, nullptr);
  int width = 0, height = 0, bits = 0;
  const std::vector<unsigned char> small = IconPixels(hSmall, &width, &height, &bits);
  ::DestroyIcon(hSmall);
  ASSERT_EQ(small.size(), 16u * 16 * 4);
  const auto grey = [&](int x, int y) { return small[(size_t(y) * 16 + x) * 4 + 1]; };
  EXPECT_GT(grey(3, 3), 200) << "hole";
  EXPECT_LT(grey(3, 4), 60) << "film between two holes";
}

// Every program carries the manifest: the invoker's level, Common Controls 6 for any processor
// (an x86-only dependency would keep a 64-bit program from starting), UTF-8 as its code page,
// per-monitor DPI awareness and long paths.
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

// The declarations the system reads from a program's manifest before its first window: as per-
// monitor DPI aware (Windows 10 and 8.1 spellings), long paths, UTF-8. Read back through an
// activation context made from the program's manifest, the way the loader reads them.
TEST_P(ProgramManifest, DpiAwarenessLongPathsAndCodePageAsTheSystemReadsThem) {
  const std::wstring path = ProgramPath(GetParam());
  ACTCTXW request = {};
  request.cbSize = sizeof request;
  request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  request.lpSource = path.c_str();
  request.lpResourceName = MAKEINTRESOURCEW(1);
  HANDLE context = ::CreateActCtxW(&request);
  ASSERT_NE(context, INVALID_HANDLE_VALUE) << "error " << ::GetLastError();

  struct Case {
    const wchar_t* nameSpace;
    const wchar_t* name;
    const wchar_t* value;
  };
  const Case cases[] = {
      {L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware", L"true/pm"},
      {L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness",
       L"PerMonitorV2, PerMonitor"},
      {L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"longPathAware", L"true"},
      {L"http://schemas.microsoft.com/SMI/2019/WindowsSettings", L"activeCodePage", L"UTF-8"},
  };
  for (const Case& c : cases) {
    wchar_t value[64] = {};
    SIZE_T written = 0;
    EXPECT_TRUE(::QueryActCtxSettingsW(0, context, c.nameSpace, c.name, value, 64, &written))
        << testsupport::Utf8Of(c.name) << ": error " << ::GetLastError();
    EXPECT_STREQ(value, c.value) << testsupport::Utf8Of(c.name);
  }
  ::ReleaseActCtx(context);
}

// The system applies the declarations: this test program, linked with the manifest of every
// program, runs per-monitor DPI aware (without it the system would scale its windows up, blurred).
TEST(ManifestApplied, ProgramRunsPerMonitorDpiAware) {
  EXPECT_EQ(::GetAwarenessFromDpiAwarenessContext(::GetThreadDpiAwarenessContext()),
            DPI_AWARENESS_PER_MONITOR_AWARE);
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramManifest,
                         ::testing::Values(L"recmorph.exe", L"recmorph.com", L"ClipRemuxer.exe",
                                           L"tqvdump.exe"));

// The subsystem in a program's PE header, read from the file as the loader reads it: the offset
// of the "PE\0\0" signature at 0x3C, then the optional header's Subsystem field; 0 when the file
// is no PE image.
WORD PeSubsystem(const std::wstring& path) {
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  std::vector<unsigned char> head(4096);
  DWORD got = 0;
  const BOOL read = ::ReadFile(h, head.data(), static_cast<DWORD>(head.size()), &got, nullptr);
  ::CloseHandle(h);
  if (!read || got < 0x40 || head[0] != 'M' || head[1] != 'Z') return 0;
  const DWORD pe = head[0x3C] | head[0x3D] << 8 | head[0x3E] << 16 | head[0x3F] << 24;
  // Signature (4), file header (20), then the optional header, whose Subsystem is at 68 in both
  // the 32-bit and the 64-bit layout.
  const std::size_t field = pe + 4 + sizeof(IMAGE_FILE_HEADER) + 68;
  if (field + 2 > got ||
      std::string(head.begin() + pe, head.begin() + pe + 4) != std::string("PE\0\0", 4)) {
    return 0;
  }
  return static_cast<WORD>(head[field] | head[field + 1] << 8);
}

// The dialog's program opens no console window; the console launcher beside it and the
// converters are console programs.
TEST(ProgramSubsystem, WindowProgramAndConsolePrograms) {
  const struct {
    const wchar_t* program;
    WORD subsystem;
  } cases[] = {{L"recmorph.exe", IMAGE_SUBSYSTEM_WINDOWS_GUI},
               {L"recmorph.com", IMAGE_SUBSYSTEM_WINDOWS_CUI},
               {L"ClipRemuxer.exe", IMAGE_SUBSYSTEM_WINDOWS_CUI},
               {L"tqvdump.exe", IMAGE_SUBSYSTEM_WINDOWS_CUI}};
  for (const auto& c : cases) {
    EXPECT_EQ(PeSubsystem(ProgramPath(c.program)), c.subsystem) << testsupport::Utf8Of(c.program);
  }
}

}  // namespace
