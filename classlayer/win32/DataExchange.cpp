// The Win32 backend of DDX_Text: edits are the system's edit controls.
#include "classlayer/DataExchange.h"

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
  ShowMessageBox(pDX->m_pDlgWnd->GetSafeHwnd(), L"请输入一个正整数。", L"RecMorph", MB_ICONWARNING);
  if (HWND h = edit.GetSafeHwnd()) {
    ::SetFocus(h);
    ::SendMessageW(h, EM_SETSEL, 0, -1);
  }
  pDX->Fail();
}
