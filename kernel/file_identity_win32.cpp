// File identity from GetFileInformationByHandle: the C run-time's stat has no inode on Windows
// (st_ino is always 0), so it cannot tell two files on one drive apart.
#include <windows.h>

#include "kernel/file_identity.h"
#include "kernel/text_conv.h"

namespace kernel {

namespace {

bool Identify(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  // No access rights are needed to read a file's identity; FILE_FLAG_BACKUP_SEMANTICS also opens
  // a folder.
  HANDLE h = ::CreateFileW(NarrowToWide(path).c_str(), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool ok = ::GetFileInformationByHandle(h, &info) != 0;
  ::CloseHandle(h);
  return ok;
}

}  // namespace

bool IsSameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION ia{};
  BY_HANDLE_FILE_INFORMATION ib{};
  return Identify(a, ia) && Identify(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

}  // namespace kernel
