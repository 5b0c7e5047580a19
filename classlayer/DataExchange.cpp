// Data exchange, the same on every backend but for DDX_Text's failure (Backend.h).
#include "classlayer/DataExchange.h"

#include <limits>

#include "classlayer/Backend.h"
#include "classlayer/Dialog.h"
#include "classlayer/MessageBox.h"
#include "classlayer/Wnd.h"

namespace {

bool IsBlank(wchar_t c) {
  return c == L' ' || c == L'\t';
}

}  // namespace

// Skips spaces and tabs on either side of the decimal digits and accepts no sign. For example, "
// 42\t" gives 42, while "", "  ", "4 2", "-3" and "12a" are refused.
bool ParseUnsigned64(const std::wstring& text, std::uint64_t* value) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  std::uint64_t result = 0;
  std::size_t digits = 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i, ++digits) {
    const auto digit = static_cast<std::uint64_t>(text[i] - L'0');
    // Checks before multiplying so that the result cannot wrap around. 18446744073709551615
    // passes, but for ...616 the check is 1844674407370955161 > 1844674407370955160, so it is
    // refused.
    if (result > (kMax - digit) / 10) return false;
    result = result * 10 + digit;
  }
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (digits == 0 || i != text.size()) return false;
  *value = result;
  return true;
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
  // Attaches only on the first exchange. Later exchanges keep the control's existing attachment.
  if (!control.IsAttached()) pDX->m_pDlgWnd->AttachControl(id, control);
}

void DDX_Text(CDataExchange* pDX, int id, std::uint64_t& value) {
  // After one field has failed, the remaining fields in the same exchange are skipped, so only the
  // first refusal shows a message.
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
  ShowMessageBox(pDX->m_pDlgWnd->GetSafeHwnd(), L"请输入一个正整数。", ExchangeMessageCaption(),
                 MB_ICONWARNING);
  if (HWND h = edit.GetSafeHwnd()) FocusAndSelectAll(h);
  // The member keeps its old value. Marking the exchange as failed makes UpdateData return false.
  pDX->Fail();
}
