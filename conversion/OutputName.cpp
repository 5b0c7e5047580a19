#include "conversion/OutputName.h"

#include <filesystem>
#include <system_error>

#include "kernel/text_conv.h"

std::wstring OutputPathFor(const std::wstring& folder, const std::wstring& name) {
  const auto dot = name.rfind(L'.');
  // A dot at the very start marks a hidden name, not an extension.
  const std::wstring stem = dot == std::wstring::npos || dot == 0 ? name : name.substr(0, dot);
  return folder + stem + L".avi";
}

std::wstring COutputClaims::KeyOf(const std::wstring& outputPath) {
  const auto narrow = kernel::WideToNarrow(outputPath);
  if (!narrow) return outputPath;
  // The folder is resolved as far as it exists, so that "/rec/./a.avi", "/rec/../rec/a.avi" and a
  // link to /rec all give one key; the file name itself is compared byte for byte.
  std::error_code ec;
  const std::filesystem::path path(*narrow);
  const std::filesystem::path folder = std::filesystem::weakly_canonical(
      path.has_parent_path() ? path.parent_path() : std::filesystem::path("."), ec);
  if (ec) return outputPath;
  return kernel::NarrowToWide((folder / path.filename()).native());
}

std::optional<std::wstring> COutputClaims::Claim(const std::wstring& outputPath,
                                                 const std::wstring& rowName) {
  const auto [it, inserted] = m_claims.emplace(KeyOf(outputPath), rowName);
  if (inserted) return std::nullopt;
  return it->second;
}
