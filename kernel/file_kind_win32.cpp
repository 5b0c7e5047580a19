// File kinds on GetFileAttributesW, GetFullPathNameW and GetFileType. A device ("NUL", "COM1",
// "\\.\pipe\name") is recognised by its name, which the full path form turns into "\\.\...", so
// that looking at it never opens it; what is opened is checked again with GetFileType.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <vector>

#include "kernel/file_kind.h"
#include "kernel/system_path_win32.h"
#include "kernel/text_conv.h"

namespace kernel {

namespace {

bool NamesDevice(const std::wstring& path) {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    const DWORD n =
        ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
    if (n == 0) return false;
    if (n < buf.size()) return std::wstring_view(buf.data(), n).substr(0, 4) == L"\\\\.\\";
    buf.resize(n + 1);
  }
}

FileKind KindOfWidePath(const std::wstring& path) {
  if (path.empty()) return FileKind::kMissing;
  if (NamesDevice(path)) return FileKind::kOther;
  const DWORD attributes = ::GetFileAttributesW(SystemPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FileKind::kMissing;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileKind::kFolder;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return FileKind::kOther;
  return FileKind::kRegular;
}

}  // namespace

FileKind KindOfPath(const std::string& path) {
  return KindOfWidePath(NarrowToWide(path));
}

int OpenRegularFileForReading(const std::string& path, FileKind* kind) {
  const std::wstring wide = NarrowToWide(path);
  const FileKind named = KindOfWidePath(wide);
  if (kind != nullptr) *kind = named;
  if (named != FileKind::kRegular) return -1;
  // Shared for reading, writing and deleting, as a POSIX open is; not inherited by children.
  const HANDLE h = ::CreateFileW(SystemPath(wide).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    if (kind != nullptr) *kind = KindOfWidePath(wide);
    return -1;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    if (kind != nullptr) *kind = FileKind::kOther;
    ::CloseHandle(h);
    return -1;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
  if (fd < 0) ::CloseHandle(h);
  return fd;
}

}  // namespace kernel
