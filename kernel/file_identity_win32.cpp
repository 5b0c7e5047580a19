// File identity from GetFileInformationByHandle: the C run-time's stat has no inode on Windows
// (st_ino is always 0), so it cannot tell two files on one drive apart.
#include <windows.h>

#include "kernel/file_identity.h"
#include "kernel/system_path_win32.h"
#include "kernel/text_conv.h"

namespace kernel {

bool GetFileIdentity(const std::string& path, FileIdentity* identity) {
  // No access rights are needed to read a file's identity; FILE_FLAG_BACKUP_SEMANTICS also opens
  // a folder. CreateFileW follows links.
  HANDLE h = ::CreateFileW(SystemPath(NarrowToWide(path)).c_str(), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = ::GetFileInformationByHandle(h, &info) != 0;
  ::CloseHandle(h);
  if (!ok) return false;
  identity->device = info.dwVolumeSerialNumber;
  identity->inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

}  // namespace kernel
