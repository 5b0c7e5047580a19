// Windows: CreateFileW wrapped in a C run-time descriptor, GetFileSizeEx, and ReadFile with the
// offset in an OVERLAPPED record (the C run-time has no pread).
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>

#include "kernel/file_read.h"
#include "kernel/system_path_win32.h"
#include "kernel/text_conv.h"

namespace kernel {

int OpenForReading(const std::string& path) {
  // Not inheritable: the security attributes are left null.
  HANDLE h = ::CreateFileW(SystemPath(NarrowToWide(path)).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // Every system error other than ERROR_ACCESS_DENIED becomes ENOENT, so errno tells only "no
    // rights" apart from anything else.
    errno = ::GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
    return -1;
  }
  // The C run-time descriptor takes over the handle; only when wrapping fails is the handle still
  // this function's to close.
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
  if (fd < 0) ::CloseHandle(h);
  return fd;
}

void CloseReadFile(int fd) {
  if (fd >= 0) ::_close(fd);
}

bool ReadFileSize(int fd, std::int64_t* size) {
  const auto h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  LARGE_INTEGER value{};
  if (h == INVALID_HANDLE_VALUE || !::GetFileSizeEx(h, &value)) return false;
  *size = value.QuadPart;
  return true;
}

std::int64_t ReadAt(int fd, void* buffer, std::size_t size, std::int64_t offset) {
  const auto h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  // A negative offset cannot be split into OVERLAPPED's two unsigned halves, so it is refused.
  if (h == INVALID_HANDLE_VALUE || offset < 0) return -1;
  OVERLAPPED at{};
  // For example, offset 0x100000010 gives Offset 0x10 and OffsetHigh 1.
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  // ReadFile takes a DWORD count, so one call reads at most 2^30 bytes; a larger request gets a
  // short count and the caller reads on.
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  DWORD got = 0;
  if (!::ReadFile(h, buffer, want, &got, &at)) {
    // A read at or past the end may fail with ERROR_HANDLE_EOF, which is answered as 0 bytes.
    return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return static_cast<std::int64_t>(got);
}

}  // namespace kernel
