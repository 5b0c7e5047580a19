// The Win32 backend of CFileDialog: the system's open and save dialogs (GetOpenFileNameW and
// GetSaveFileNameW, Explorer style; several files with OFN_ALLOWMULTISELECT).
#include "classlayer/FileDialog.h"

#include "classlayer/Dialog.h"
#include "classlayer/WinApp.h"
// After FileDialog.h, whose OFN_* constants the system's macros would otherwise rewrite.
#include <commdlg.h>

namespace {

// The name buffer: room for 10 * 2^20 characters, enough for any number of picked files.
constexpr DWORD kNameBufferChars = 10u * 1024u * 1024u;

HWND OwnerWindow(CDialog* parent) {
  if (parent != nullptr && parent->GetSafeHwnd() != nullptr) return parent->GetSafeHwnd();
  if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd != nullptr) {
    return app->m_pMainWnd->GetSafeHwnd();
  }
  return nullptr;
}

// The system's filter form from the entries "display (pattern pattern)": display, '\0',
// "pattern;pattern", '\0', ..., and a final '\0'.
std::wstring SystemFilter(const std::vector<std::wstring>& entries) {
  std::wstring out;
  for (const std::wstring& entry : entries) {
    const std::size_t open = entry.rfind(L" (");
    if (open == std::wstring::npos || entry.empty() || entry.back() != L')') continue;
    std::wstring patterns = entry.substr(open + 2, entry.size() - open - 3);
    for (wchar_t& c : patterns) {
      if (c == L' ') c = L';';
    }
    out += entry.substr(0, open);
    out += L'\0';
    out += patterns;
    out += L'\0';
  }
  out += L'\0';
  return out;
}

}  // namespace

INT_PTR CFileDialog::DoModal() {
  m_paths.clear();
  std::vector<wchar_t> names(kNameBufferChars, L'\0');
  m_strFileName.copy(names.data(), std::min<std::size_t>(m_strFileName.size(), names.size() - 1));
  const std::wstring filter = SystemFilter(m_filters);

  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = OwnerWindow(m_pParent);
  ofn.lpstrFilter = m_filters.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = names.data();
  ofn.nMaxFile = kNameBufferChars;
  ofn.lpstrDefExt = m_strDefExt.empty() ? nullptr : m_strDefExt.c_str();
  ofn.Flags = m_dwFlags | OFN_EXPLORER | OFN_NOCHANGEDIR;
  if (m_bOpen) ofn.Flags |= OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  const BOOL ok = m_bOpen ? ::GetOpenFileNameW(&ofn) : ::GetSaveFileNameW(&ofn);
  if (ok == FALSE) return IDCANCEL;

  // One file: its full path. Several: the folder, then each name, each ended by '\0', and a
  // final '\0'.
  const wchar_t* p = names.data();
  const std::wstring first = p;
  p += first.size() + 1;
  if ((m_dwFlags & OFN_ALLOWMULTISELECT) == 0 || *p == L'\0') {
    m_paths.push_back(first);
  } else {
    std::wstring folder = first;
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    while (*p != L'\0') {
      const std::wstring name = p;
      m_paths.push_back(folder + name);
      p += name.size() + 1;
    }
  }
  return m_paths.empty() ? IDCANCEL : IDOK;
}
