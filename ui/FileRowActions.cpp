// CRecMorphDlg's ways from a row to its files: the row's tooltip (the recording's full path, and
// its AVI's once converted) and the row's context menu (open the folder, open the AVI, copy the
// path). Both work during a batch too: they only read the row and the file system.
#include <string>
#include <vector>

#include "classlayer/Clipboard.h"
#include "classlayer/DesktopOpener.h"
#include "conversion/OutputName.h"
#include "kernel/file_status.h"
#include "kernel/text_conv.h"
#include "ui/RecMorphDlg.h"

namespace {

// Looked up through the kernel, so that the name reaches the system whole (as UTF-16 on Windows).
bool IsRegularFile(const std::wstring& path) {
  const auto narrow = kernel::WideToNarrow(path);
  kernel::FileStatus status;
  return narrow && kernel::GetPathStatus(*narrow, &status) &&
         status.kind == kernel::FileKind::kRegular;
}

}  // namespace

void CRecMorphDlg::SetDesktopOpener(CDesktopOpener* opener) {
  m_pOpener = opener != nullptr ? opener : &CDesktopOpener::Default();
}

std::wstring CRecMorphDlg::RecordingPathOf(int row) {
  return GetItemFolder(row) + m_listFiles.GetItemText(row, 0);
}

std::wstring CRecMorphDlg::AviPathOf(int row) {
  return OutputPathFor(GetItemFolder(row), m_listFiles.GetItemText(row, 0));
}

bool CRecMorphDlg::AviReady(int row) {
  // The row being converted may be writing its AVI right now; it is offered once it is done.
  if (m_batchProgress.Running() && m_index.ActiveRow() == row) return false;
  return IsRegularFile(AviPathOf(row));
}

std::wstring CRecMorphDlg::FileRowToolTip(int row) {
  if (row < 0 || row >= m_listFiles.GetItemCount()) return {};
  std::wstring tip = RecordingPathOf(row);
  if (m_listFiles.GetItemText(row, 1) == L"√") tip += L"\n" + AviPathOf(row);
  return tip;
}

std::vector<ContextMenuEntry> CRecMorphDlg::FileRowMenu(int row) {
  if (row < 0 || row >= m_listFiles.GetItemCount()) return {};
  const std::wstring recording = RecordingPathOf(row);
  const std::wstring folder = GetItemFolder(row);
  const std::wstring avi = AviPathOf(row);
  return {
      {L"打开所在文件夹", !folder.empty(), [this, folder] { m_pOpener->Open(folder); }},
      {L"打开AVI文件", AviReady(row), [this, avi] { m_pOpener->Open(avi); }},
      {L"", true, {}},
      {L"复制文件路径", true, [recording] { SetClipboardText(recording); }},
  };
}

void CRecMorphDlg::OnFileListContextMenu(int row, int x, int y) {
  if (row < 0) {
    // Below the last row: the window's own menu, as anywhere else in the dialog.
    ShowSystemMenu(x, y);
    return;
  }
  m_listFiles.SetSelectedRow(row);
  ShowContextMenu(FileRowMenu(row), x, y, m_listFiles.GetSafeHwnd());
}
