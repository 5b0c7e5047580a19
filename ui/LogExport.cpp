/*
 * Writes the log lines to a file as UTF-8, each followed by the platform line end. A failed write
 * or close removes the partial file, so the caller either gets the whole log or no file.
 */
#include "ui/LogExport.h"

#include <cstdio>
#include <optional>

#include "kernel/file_delete.h"
#include "kernel/file_write.h"
#include "kernel/text_conv.h"

bool WriteLogFile(const std::wstring& path, const std::vector<std::wstring>& lines) {
  if (path.empty() || !kernel::WideToNarrow(path)) return false;
  std::FILE* file = kernel::CreateFileForWriting(path, false);
  if (file == nullptr) return false;
  bool ok = true;
  for (const std::wstring& line : lines) {
    std::string bytes = kernel::WideToNarrowLossy(line);
    bytes += kernel::kTextLineEnd;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
      ok = false;
      break;
    }
  }
  // A failed close can mean buffered bytes never reached the file, so it counts as a failure too.
  if (std::fclose(file) != 0) ok = false;
  if (!ok) kernel::DeleteFileWide(path);
  return ok;
}
