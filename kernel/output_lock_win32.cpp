// Output locks on Windows: the lock file is opened with no sharing at all and deleted on close.
// Nobody else can open it while the holder's handle is open, and the system closes that handle,
// and so deletes the file, when the holder ends by any means. Paths are UTF-8 and widened.
//
// A converter's temporary file is open without delete sharing for as long as its writer lives
// (the C run-time's _wopen), so DeleteFileW fails on it then; a file it removes had no live writer.
#include <windows.h>

#include <cerrno>

#include "kernel/output_lock.h"
#include "kernel/path.h"
#include "kernel/system_error_win32.h"
#include "kernel/text_conv.h"

namespace kernel {

namespace {

// A lock file another process holds open is busy, not forbidden.
int ErrnoOfLockError(DWORD error) {
  return error == ERROR_SHARING_VIOLATION ? EWOULDBLOCK : ErrnoOfFileError(error);
}

}  // namespace

std::intptr_t OutputLock::Acquire(const std::string& lockPath, Outcome* outcome, int* error) {
  const std::wstring wide = NarrowToWide(lockPath);
  const HANDLE h =
      ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    *error = ErrnoOfLockError(code);
    *outcome = code == ERROR_SHARING_VIOLATION ? Outcome::kHeld : Outcome::kFailed;
    return 0;
  }
  *outcome = Outcome::kTaken;
  return reinterpret_cast<std::intptr_t>(h);
}

void OutputLock::Release() {
  // Closing the only handle deletes the file.
  ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

std::vector<std::string> RemoveAbandonedTemporaries(const std::string& outputPath) {
  std::vector<std::string> removed;
  const std::string folder = FolderOf(outputPath);
  const std::string outputName = FileNameOf(outputPath);
  const std::wstring pattern = NarrowToWide(JoinPath(folder, "*"));
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return removed;
  std::vector<std::string> candidates;
  do {
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
      continue;
    }
    const auto name = WideToNarrow(found.cFileName);
    if (name && IsTemporaryNameOf(*name, outputName)) candidates.push_back(*name);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  for (const std::string& name : candidates) {
    if (::DeleteFileW(NarrowToWide(JoinPath(folder, name)).c_str())) removed.push_back(name);
  }
  return removed;
}

bool HoldTemporary(int) {
  return true;
}

}  // namespace kernel
