// The Win32 backend of file drops: DragAcceptFiles on the control, whose WM_DROPFILES goes on to
// the dialog's message map while drops are welcome.
#include "classlayer/DropFiles.h"

#include <map>
#include <memory>
#include <vector>

#include "classlayer/Dialog.h"
#include "classlayer/Wnd.h"

namespace {

constexpr UINT_PTR kSubclassId = 0x4446;  // "DF"

struct CDropTarget {
  CDialog* dialog;
  std::function<bool()> accept;
};

// The controls that take drops; an entry goes with its control. GUI thread only.
std::map<HWND, std::unique_ptr<CDropTarget>>& Targets() {
  static std::map<HWND, std::unique_ptr<CDropTarget>> targets;
  return targets;
}

LRESULT CALLBACK DropProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                          DWORD_PTR) {
  const auto it = Targets().find(hwnd);
  CDropTarget* target = it != Targets().end() ? it->second.get() : nullptr;
  if (message == WM_DROPFILES && target != nullptr) {
    auto drop = reinterpret_cast<HDROP>(wParam);
    if (!target->accept || target->accept()) {
      // The handler ends the drop with DragFinish.
      target->dialog->SendMessage(WM_DROPFILES, wParam, 0);
    } else {
      ::DragFinish(drop);
    }
    return 0;
  }
  if (message == WM_NCDESTROY) {
    ::RemoveWindowSubclass(hwnd, DropProc, kSubclassId);
    Targets().erase(hwnd);
  }
  return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

}  // namespace

void DragAcceptFiles(CDialog& dialog, CWnd& control, bool enable, std::function<bool()> accept) {
  HWND hwnd = control.GetSafeHwnd();
  if (hwnd == nullptr) return;
  ::DragAcceptFiles(hwnd, enable ? TRUE : FALSE);
  if (enable) {
    Targets()[hwnd] = std::make_unique<CDropTarget>(CDropTarget{&dialog, std::move(accept)});
    ::SetWindowSubclass(hwnd, DropProc, kSubclassId, 0);
  } else {
    ::RemoveWindowSubclass(hwnd, DropProc, kSubclassId);
    Targets().erase(hwnd);
  }
}

UINT DragQueryFile(HDROP drop, UINT index, std::wstring* path) {
  if (drop == nullptr) return 0;
  if (index == 0xFFFFFFFFu) return ::DragQueryFileW(drop, index, nullptr, 0);
  const UINT length = ::DragQueryFileW(drop, index, nullptr, 0);
  if (length == 0) return 0;
  if (path != nullptr) {
    std::vector<wchar_t> buffer(length + 1);
    const UINT copied = ::DragQueryFileW(drop, index, buffer.data(), length + 1);
    path->assign(buffer.data(), copied);
  }
  return length;
}
