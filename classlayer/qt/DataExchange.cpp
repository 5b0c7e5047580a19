#include "classlayer/DataExchange.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <limits>

#include "classlayer/Dialog.h"
#include "classlayer/MessageBox.h"
#include "classlayer/Wnd.h"

void DDX_Text(CDataExchange* pDX, int id, std::uint64_t& value) {
  if (pDX->Failed()) return;
  CWnd edit = pDX->m_pDlgWnd->GetDlgItem(id);
  if (!pDX->m_bSaveAndValidate) {
    edit.SetWindowText(std::to_wstring(value));
    return;
  }
  std::uint64_t parsed = 0;
  if (ParseUnsigned64(edit.GetWindowText(), &parsed)) {
    value = parsed;
    return;
  }
  std::wstring caption = QCoreApplication::applicationName().toStdWString();
  if (caption.empty()) caption = L"RecMorph";
  ShowMessageBox(pDX->m_pDlgWnd->GetSafeHwnd(), L"请输入一个正整数。", caption, MB_ICONWARNING);
  if (QWidget* w = edit.GetSafeHwnd()) {
    w->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(w)) line->selectAll();
  }
  pDX->Fail();
}
