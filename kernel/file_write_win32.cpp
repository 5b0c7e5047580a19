// Writing files on Windows: CreateFileW on the system's form of the path (CREATE_NEW or
// CREATE_ALWAYS), wrapped in a C run-time descriptor and stream.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "kernel/file_write.h"
#include "kernel/system_error_win32.h"
#include "kernel/system_path_win32.h"

namespace kernel {

const char kTextLineEnd[] = "\r\n";

std::FILE* CreateFileForWriting(const std::wstring& path, bool mustBeNew) {
  if (path.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  const HANDLE h =
      ::CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                    mustBeNew ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    errno = ErrnoOfFileError(::GetLastError());
    return nullptr;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(h);
    errno = EMFILE;
    return nullptr;
  }
  std::FILE* stream = ::_fdopen(fd, "wb");
  if (stream == nullptr) ::_close(fd);
  return stream;
}

}  // namespace kernel
