// CDialog's parts that are the same on every backend: its life, the message map's dispatch, the
// default handling of OK and Cancel, data exchange, and the controls by id.
#include "classlayer/Dialog.h"

#include "classlayer/DataExchange.h"
#include "classlayer/MessageBox.h"

CDialog::CDialog(const CDialogTemplate& dialogTemplate, CDialog* parent)
    : m_template(dialogTemplate), m_pParent(parent) {}

CDialog::~CDialog() {
  DestroyWindow();
}

// The window and the thread id are read together under m_csWindow. The answer is true only while a
// window exists and the caller is the thread that made it.
bool CDialog::IsGuiThread() const {
  std::lock_guard<std::mutex> lock(m_csWindow);
  return m_pWindow != nullptr && std::this_thread::get_id() == m_idGuiThread;
}

// With false, the members are written into the controls. With true, the controls are read back and
// validated. The result is false as soon as any DDX step fails.
bool CDialog::UpdateData(bool saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  DoDataExchange(&dx);
  return !dx.Failed();
}

// An id that is not in m_controlById gives an unattached CWnd, whose handle is null.
CWnd CDialog::GetDlgItem(int id) const {
  CWnd handle;
  const auto it = m_controlById.find(id);
  if (it != m_controlById.end()) handle.Attach(it->second, id);
  return handle;
}

void CDialog::AttachControl(int id, CWnd& control) {
  const auto it = m_controlById.find(id);
  control.Attach(it != m_controlById.end() ? it->second : nullptr, id);
}

LRESULT CDialog::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Walks from the derived class's map toward its bases, and the first matching entry wins. For
  // WM_COMMAND, the LOWORD is sign-extended through short, so 0xFFFF matches an entry id of -1.
  // The notification code must match HIWORD as well.
  for (const CMessageMap* map = GetMessageMap(); map != nullptr; map = map->base) {
    for (const CMessageMapEntry& entry : map->entries) {
      if (entry.message != message) continue;
      if (message == WM_COMMAND &&
          (entry.id != static_cast<int>(static_cast<short>(LOWORD(wParam))) ||
           entry.code != HIWORD(wParam))) {
        continue;
      }
      return entry.handler(*this, wParam, lParam);
    }
  }
  return DefWindowProc(message, wParam, lParam);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // Only button clicks on IDOK and IDCANCEL reach the default handlers. Every other message is
      // answered with 0.
      if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDOK) OnOK();
      if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDCANCEL) OnCancel();
      return 0;
    case WM_SYSCOMMAND:
      OnSysCommand(static_cast<UINT>(wParam), lParam);
      return 0;
    default:
      return 0;
  }
}

int CDialog::MessageBox(const std::wstring& text, const std::wstring& caption, UINT type) {
  return ShowMessageBox(GetSafeHwnd(), text, caption, type);
}

bool CDialog::OnInitDialog() {
  return UpdateData(false);
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK() {
  // If validation fails, the dialog stays open with the refused edit focused.
  if (UpdateData(true)) EndDialog(IDOK);
}

void CDialog::OnCancel() {
  EndDialog(IDCANCEL);
}

const CMessageMap* CDialog::GetMessageMap() const {
  // This empty map with a null base is what ends the walk in SendMessage.
  static const CMessageMap map{nullptr, {}};
  return &map;
}
