#include "ui/LogExport.h"

#include <cstdio>
#include <optional>

#include "kernel/text_conv.h"

bool WriteLogFile(const std::wstring& path, const std::vector<std::wstring>& lines) {
  const std::optional<std::string> narrow = kernel::WideToNarrow(path);
  if (!narrow || narrow->empty()) return false;
  std::FILE* file = std::fopen(narrow->c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = true;
  for (const std::wstring& line : lines) {
    std::string bytes = kernel::WideToNarrowLossy(line);
    bytes.push_back('\n');
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
      ok = false;
      break;
    }
  }
  if (std::fclose(file) != 0) ok = false;
  if (!ok) std::remove(narrow->c_str());
  return ok;
}
