// File status on GetFileInformationByHandle. By path, a device name is recognised without opening
// it (KindOfPath); anything else is opened with no access rights at all, which reads nothing,
// follows links, opens folders too (FILE_FLAG_BACKUP_SEMANTICS) and is not refused by another
// program's sharing mode.
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "kernel/file_status.h"
#include "kernel/system_error_win32.h"
#include "kernel/system_path_win32.h"
#include "kernel/text_conv.h"

namespace kernel {

namespace {

bool Fail(DWORD systemError, int* error) {
  if (error != nullptr) *error = ErrnoOfFileError(systemError);
  return false;
}

// The status of what h is open on.
bool StatusOfHandle(HANDLE h, FileStatus* status, int* error) {
  const DWORD type = ::GetFileType(h);
  if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) {
    return Fail(::GetLastError(), error);
  }
  if (type != FILE_TYPE_DISK) {
    *status = FileStatus{FileKind::kOther, 0};
    return true;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(h, &info)) return Fail(::GetLastError(), error);
  FileStatus result;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    result.kind = FileKind::kFolder;
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) {
    result.kind = FileKind::kOther;
  } else {
    result.kind = FileKind::kRegular;
  }
  result.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                          info.nFileSizeLow);
  *status = result;
  return true;
}

}  // namespace

bool GetPathStatus(const std::string& path, FileStatus* status, int* error) {
  if (path.empty()) return Fail(ERROR_FILE_NOT_FOUND, error);
  if (KindOfPath(path) == FileKind::kOther) {
    *status = FileStatus{FileKind::kOther, 0};
    return true;
  }
  const HANDLE h = ::CreateFileW(SystemPath(NarrowToWide(path)).c_str(), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Fail(::GetLastError(), error);
  const bool ok = StatusOfHandle(h, status, error);
  ::CloseHandle(h);
  return ok;
}

bool GetDescriptorStatus(int fd, FileStatus* status, int* error) {
  const HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE) return Fail(ERROR_INVALID_HANDLE, error);
  return StatusOfHandle(h, status, error);
}

}  // namespace kernel
