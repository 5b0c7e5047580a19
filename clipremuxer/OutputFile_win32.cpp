// The output file on Windows: the temporary file is created with _wopen (exclusive, binary, not
// inherited by children) under a name with a random part, and renamed over the output with
// MoveFileExW, which replaces an existing file (the C run-time's rename refuses to). Paths are
// UTF-8 and widened, so any name works whatever the system's code page is.
//
// A process ended by TerminateProcess runs no code of its own, so unlike on POSIX nothing removes
// the temporary file then.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cwchar>
#include <random>

#include "clipremuxer/OutputFile.h"
#include "kernel/output_lock.h"
#include "kernel/path.h"
#include "kernel/text_conv.h"

namespace clipremuxer {
namespace {

// The longest file name (without its folder) that file systems take, in UTF-16 units.
constexpr std::size_t kMaxNameUnits = 255;

// The output's file name, shortened where ".NAME.XXXXXX.part" would not fit into a file name (at
// a character boundary: a surrogate pair stays whole).
std::string ShownName(const std::string& outputPath) {
  const std::string name = kernel::FileNameOf(outputPath);
  const std::wstring wide = kernel::NarrowToWide(name);
  const std::size_t room = kMaxNameUnits - std::wcslen(L".") - std::wcslen(L".XXXXXX.part");
  if (wide.size() <= room) return name;
  std::size_t cut = room;
  if (wide[cut] >= 0xDC00 && wide[cut] <= 0xDFFF && wide[cut - 1] >= 0xD800 &&
      wide[cut - 1] <= 0xDBFF) {
    --cut;
  }
  return kernel::WideToNarrow(wide.substr(0, cut)).value_or(name.substr(0, room));
}

int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    default:
      return EIO;
  }
}

}  // namespace

bool COutputFile::Create(const std::string& outputPath) {
  Discard();
  m_strOutputPath = outputPath;
  // A hidden name that says what it is: ".NAME.XXXXXX.part" beside the output.
  // (Appended piece by piece: "." + a temporary string trips GCC 12's -Wrestrict.)
  std::string hidden = ".";
  hidden += ShownName(outputPath);
  hidden += '.';
  const std::string stem = kernel::JoinPath(kernel::FolderOf(outputPath), hidden);
  std::random_device seed;
  std::mt19937 random(seed());
  const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = stem;
    for (int i = 0; i < 6; ++i) name += digits[random() % (sizeof digits - 1)];
    name += ".part";
    const int fd =
        ::_wopen(kernel::NarrowToWide(name).c_str(),
                 _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      // Open without delete sharing: while this process lives no later run can remove it.
      kernel::HoldTemporary(fd);
      m_nFd = fd;
      m_strTempPath = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

bool COutputFile::CloseAndReplace(int fd) {
  if (::_close(fd) != 0) return false;
  if (!::MoveFileExW(kernel::NarrowToWide(m_strTempPath).c_str(),
                     kernel::NarrowToWide(m_strOutputPath).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    errno = ErrnoOf(::GetLastError());
    return false;
  }
  return true;
}

void COutputFile::CloseDescriptor(int fd) {
  ::_close(fd);
}

void COutputFile::RemoveTemp() {
  ::DeleteFileW(kernel::NarrowToWide(m_strTempPath).c_str());
}

}  // namespace clipremuxer
