// CFileDialog's parts that are the same on every backend: the arguments and the walk over the
// picked files.
#include "classlayer/FileDialog.h"

#include <cstdint>

CFileDialog::CFileDialog(bool openFileDialog, const wchar_t* defaultExt, const wchar_t* fileName,
                         DWORD flags, const wchar_t* filter, CDialog* parent, DWORD, bool)
    : m_bOpen(openFileDialog),
      m_strDefExt(defaultExt != nullptr ? defaultExt : L""),
      m_strFileName(fileName != nullptr ? fileName : L""),
      m_dwFlags(flags),
      m_filters(QtNameFilters(filter)),
      m_pParent(parent) {}

std::vector<std::wstring> CFileDialog::QtNameFilters(const wchar_t* filter) {
  std::vector<std::wstring> out;
  if (filter == nullptr) return out;
  // Pairs of display text and patterns, each ended by '|'; an empty display text ends the list.
  std::vector<std::wstring> parts;
  std::wstring current;
  for (const wchar_t* p = filter; *p != L'\0'; ++p) {
    if (*p == L'|') {
      parts.push_back(current);
      current.clear();
    } else {
      current += *p;
    }
  }
  if (!current.empty()) parts.push_back(current);
  for (std::size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2) {
    std::wstring patterns = parts[i + 1];
    for (wchar_t& c : patterns) {
      if (c == L';') c = L' ';
    }
    // Qt takes the patterns from the last parentheses; HideNameFilterDetails then shows only
    // what stands before them, which is the platform's display text.
    out.push_back(parts[i] + L" (" + patterns + L")");
  }
  return out;
}

POSITION CFileDialog::GetStartPosition() const {
  return m_paths.empty() ? nullptr : static_cast<POSITION>(m_paths.data());
}

std::wstring CFileDialog::GetNextPathName(POSITION& pos) const {
  // A position is the address of a path in m_paths; anything else ends the walk.
  const auto at = reinterpret_cast<std::uintptr_t>(pos);
  const auto first = reinterpret_cast<std::uintptr_t>(m_paths.data());
  const std::uintptr_t size = sizeof(std::wstring);
  if (pos == nullptr || at < first || (at - first) % size != 0 ||
      (at - first) / size >= m_paths.size()) {
    pos = nullptr;
    return std::wstring();
  }
  const std::size_t index = (at - first) / size;
  pos = index + 1 < m_paths.size() ? static_cast<POSITION>(&m_paths[index + 1]) : nullptr;
  return m_paths[index];
}

std::wstring CFileDialog::GetPathName() const {
  return m_paths.empty() ? std::wstring() : m_paths.front();
}
