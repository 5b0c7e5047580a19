#include "conversion/OutputName.h"

#include "kernel/path.h"

std::wstring OutputPathFor(const std::wstring& folder, const std::wstring& name) {
  const auto dot = name.rfind(L'.');
  // A dot at the very start marks a hidden name, not an extension.
  const std::wstring stem = dot == std::wstring::npos || dot == 0 ? name : name.substr(0, dot);
  return folder + stem + L".avi";
}

std::wstring COutputClaims::KeyOf(const std::wstring& outputPath) {
  // The folder is resolved as far as it exists, so that "/rec/./a.avi", "/rec/../rec/a.avi" and a
  // link to /rec all give one key.
  return kernel::ResolvedPath(outputPath);
}

std::optional<std::wstring> COutputClaims::Claim(const std::wstring& outputPath,
                                                 const std::wstring& rowName) {
  const auto [it, inserted] = m_claims.emplace(KeyOf(outputPath), rowName);
  if (inserted) return std::nullopt;
  return it->second;
}
