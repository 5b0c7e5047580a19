// CRecMorphDlg's log beyond the window: a line's tooltip shows it whole, and the log's context
// menu copies a line or saves the whole log as a UTF-8 text file, oldest line first (the list
// shows the newest on top).
#include <string>
#include <vector>

#include "classlayer/Clipboard.h"
#include "classlayer/FileDialog.h"
#include "ui/LogExport.h"
#include "ui/RecMorphDlg.h"

std::wstring CRecMorphDlg::LogLineToolTip(int line) {
  return m_listLog.GetText(line);
}

std::vector<ContextMenuEntry> CRecMorphDlg::LogMenu(int line) {
  const bool hasLine = line >= 0 && line < m_listLog.GetCount();
  std::vector<ContextMenuEntry> entries{
      {L"复制", hasLine, [this, line] { SetClipboardText(m_listLog.GetText(line)); }},
      {L"保存日志...", m_listLog.GetCount() > 0, [this] { SaveLog(); }},
      {L"保存批处理报告...", m_bBatchReported, [this] { OnSaveBatchReport(); }},
  };
  return entries;
}

void CRecMorphDlg::OnLogContextMenu(int line, int x, int y) {
  if (line >= 0) m_listLog.SetCurSel(line);
  ShowContextMenu(LogMenu(line), x, y, m_listLog.GetSafeHwnd());
}

std::vector<std::wstring> CRecMorphDlg::LogLinesOldestFirst() {
  std::vector<std::wstring> lines;
  const int n = m_listLog.GetCount();
  lines.reserve(static_cast<std::size_t>(n));
  for (int i = n - 1; i >= 0; --i) lines.push_back(m_listLog.GetText(i));
  return lines;
}

void CRecMorphDlg::SaveLog() {
  CFileDialog dlg(false, L"txt", L"转码日志.txt", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                  L"文本文件(*.txt)|*.txt|所有文件(*.*)|*.*||", this);
  if (dlg.DoModal() != IDOK) return;
  if (!WriteLogFile(dlg.GetPathName(), LogLinesOldestFirst())) {
    MessageBox(L"保存日志失败.", L"错误", MB_OK | MB_ICONERROR);
  }
}
