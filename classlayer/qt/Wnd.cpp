// The Qt backend of CWnd: a control is a widget.
#include "classlayer/Wnd.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "classlayer/Backend.h"

// Guarded: the pointer becomes null when Qt destroys the control.
class CWndHold {
 public:
  // The QPointer member is what lets Widget() report a destroyed control as null instead of a
  // dangling address.
  explicit CWndHold(QWidget* widget) : m_widget(widget) {}
  QWidget* Widget() const { return m_widget.data(); }

 private:
  QPointer<QWidget> m_widget;
};

// Each call makes a new guard; sharing the returned pointer shares one guard. In this backend an
// HWND is a QWidget pointer, so the handle goes straight into the QPointer.
std::shared_ptr<CWndHold> HoldWindow(HWND hWnd) {
  return std::make_shared<CWndHold>(hWnd);
}

// Callers must check for null, because this returns null once Qt has destroyed the held widget.
HWND HeldWindow(const CWndHold& hold) {
  return hold.Widget();
}

void CWnd::EnableWindow(bool enable) {
  if (QWidget* w = GetSafeHwnd()) w->setEnabled(enable);
}

bool CWnd::IsWindowEnabled() const {
  QWidget* w = GetSafeHwnd();
  return w != nullptr && w->isEnabled();
}

// Each widget kind keeps its visible text in a different property, so the widget's type picks the
// setter. Any other widget, such as a top-level window, gets its window title. With no widget
// nothing happens.
void CWnd::SetWindowText(const std::wstring& text) {
  QWidget* w = GetSafeHwnd();
  if (w == nullptr) return;
  const QString t = QString::fromStdWString(text);
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    edit->setText(t);
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    button->setText(t);
  } else if (auto* label = qobject_cast<QLabel*>(w)) {
    label->setText(t);
  } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
    group->setTitle(t);
  } else {
    w->setWindowTitle(t);
  }
}

// Reads the same property that SetWindowText writes for each widget kind, so text set through one
// comes back from the other. With no widget it returns an empty string.
std::wstring CWnd::GetWindowText() const {
  QWidget* w = GetSafeHwnd();
  if (w == nullptr) return {};
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text().toStdWString();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text().toStdWString();
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text().toStdWString();
  if (auto* group = qobject_cast<QGroupBox*>(w)) return group->title().toStdWString();
  return w->windowTitle().toStdWString();
}
