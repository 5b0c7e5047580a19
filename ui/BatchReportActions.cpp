// The last batch's report from the dialog: the records the engine posts, and saving the report
// (conversion/BatchReport.h) where the operator says.
#include <memory>

#include "classlayer/FileDialog.h"
#include "conversion/BatchReport.h"
#include "kernel/text_conv.h"
#include "ui/RecMorphDlg.h"

void CRecMorphDlg::PostRowRecord(BatchReportRow record) {
  // The record travels as a raw pointer in WPARAM and OnRowRecord takes ownership of it; the
  // lambda handed to PostMessage frees it whenever PostMessage calls it instead.
  auto* held = new BatchReportRow(std::move(record));
  PostMessage(WM_ROW_RECORD, reinterpret_cast<WPARAM>(held), 0, [held] { delete held; });
}

LRESULT CRecMorphDlg::OnRowRecord(WPARAM wParam, LPARAM) {
  // The unique_ptr frees the heap copy after its contents are moved into m_batchRecords; a null
  // WPARAM adds nothing.
  std::unique_ptr<BatchReportRow> record(reinterpret_cast<BatchReportRow*>(wParam));
  if (record) m_batchRecords.push_back(std::move(*record));
  return 0;
}

bool CRecMorphDlg::SaveBatchReport(const std::wstring& path, std::string* error) {
  // Refuses before any batch has reported; error may be null, and the message then goes nowhere.
  if (!m_bBatchReported) {
    if (error != nullptr) {
      *error = "cannot write the report " + kernel::WideToNarrowLossy(path) + ": no batch has run";
    }
    return false;
  }
  return CBatchReport::Save(path, m_batchRecords, error);
}

void CRecMorphDlg::OnSaveBatchReport() {
  CFileDialog dlg(false, L"csv", L"批处理报告.csv", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                  L"CSV(*.csv)|*.csv|JSON(*.json)|*.json||", this);
  if (dlg.DoModal() != IDOK) return;
  const std::wstring path = dlg.GetPathName();
  std::string error;
  // The narrow error text is widened for the message box.
  if (!SaveBatchReport(path, &error)) {
    MessageBox(L"保存批处理报告失败:" + kernel::NarrowToWide(error), L"错误", MB_OK | MB_ICONERROR);
  }
}
