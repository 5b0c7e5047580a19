// The Qt backend of DDX_Text's failure: the application's name as the caption, and a line edit.
#include <QCoreApplication>
#include <QLineEdit>

#include "classlayer/Backend.h"

std::wstring ExchangeMessageCaption() {
  std::wstring caption = QCoreApplication::applicationName().toStdWString();
  return caption.empty() ? L"RecMorph" : caption;
}

void FocusAndSelectAll(HWND edit) {
  edit->setFocus();
  if (auto* line = qobject_cast<QLineEdit*>(edit)) line->selectAll();
}
