// CRecMorphDlg's batch as the operator sees it at a glance: a mark on each finished row's status
// (success or failure) and the batch's progress on the window's taskbar entry, weighted by the
// recordings' sizes; when the batch ends while the window is in the background, the entry asks
// for attention.
#include <string>
#include <vector>

#include "kernel/file_status.h"
#include "kernel/text_conv.h"
#include "ui/RecMorphDlg.h"

namespace {

std::uint64_t SizeOf(const std::wstring& path) {
  const auto narrow = kernel::WideToNarrow(path);
  kernel::FileStatus status;
  if (!narrow || !kernel::GetPathStatus(*narrow, &status) ||
      status.kind != kernel::FileKind::kRegular) {
    return 0;
  }
  return static_cast<std::uint64_t>(status.size);
}

}  // namespace

void CRecMorphDlg::TrackBatchStart(const std::vector<ConversionRow>& rows) {
  // The rows the worker converts: every row that does not show "√" yet.
  std::vector<CBatchProgress::Row> weighed;
  for (const ConversionRow& row : rows) {
    if (row.status == L"√") continue;
    weighed.push_back({row.index, SizeOf(row.folder + row.name)});
  }
  m_batchProgress.Begin(weighed);
  ShowBatchProgress();
}

void CRecMorphDlg::TrackRowStart(int row) {
  m_listFiles.SetItemMark(row, 1, CListCtrl::CellMark::kNone);
  m_batchProgress.RowStarted(row);
  ShowBatchProgress();
}

void CRecMorphDlg::TrackRowStatus(int row, const std::wstring& status) {
  m_batchProgress.RowStatus(row, status);
  ShowBatchProgress();
}

void CRecMorphDlg::TrackRowFinal(int row, const std::wstring& status) {
  m_listFiles.SetItemMark(
      row, 1, status == L"√" ? CListCtrl::CellMark::kSuccess : CListCtrl::CellMark::kFailure);
  m_batchProgress.RowFinished(row);
  ShowBatchProgress();
}

void CRecMorphDlg::TrackBatchEnd() {
  m_batchProgress.End();
  m_taskbar.SetNoProgress();
  m_taskbar.RequestAttention();  // only when the window is not the active one
}

void CRecMorphDlg::ShowBatchProgress() {
  if (!m_batchProgress.Running()) return;
  m_taskbar.SetProgressValue(m_batchProgress.Done(), m_batchProgress.Total());
}
