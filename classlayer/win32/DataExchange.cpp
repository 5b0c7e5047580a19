// The Win32 backend of DDX_Text's failure: edits are the system's edit controls.
#include "classlayer/Backend.h"

std::wstring ExchangeMessageCaption() {
  return L"RecMorph";
}

void FocusAndSelectAll(HWND edit) {
  ::SetFocus(edit);
  ::SendMessageW(edit, EM_SETSEL, 0, -1);
}
