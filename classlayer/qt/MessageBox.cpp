/*
 * Shows a message through QMessageBox, with the icon taken from the type's icon bits and an OK
 * button only. A handler set through SetMessageBoxHandler takes the request instead.
 */
#include "classlayer/MessageBox.h"

#include <QMessageBox>
#include <utility>

namespace {

MessageBoxHandler& Handler() {
  static MessageBoxHandler handler;  // GUI thread only
  return handler;
}

QMessageBox::Icon IconOf(UINT type) {
  // The icon sits in bits 4 to 7; for example, 0x30 gives Warning, and unknown values give no
  // icon.
  switch (type & 0xF0u) {
    case MB_ICONERROR:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONWARNING:
      return QMessageBox::Warning;
    case MB_ICONINFORMATION:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

}  // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  // Answers the previous handler so that the caller can put it back; an empty handler brings back
  // the box.
  return std::exchange(Handler(), std::move(handler));
}

int ShowMessageBox(QWidget* parent, const std::wstring& text, const std::wstring& caption,
                   UINT type) {
  const CMessageBoxRequest request{text, caption, type};
  if (Handler()) return Handler()(parent, request);
  QMessageBox box(IconOf(type), QString::fromStdWString(caption), QString::fromStdWString(text),
                  QMessageBox::Ok, parent);
  // Plain text: a log line with '<' in it must not be taken for markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
  // IDOK, because OK is the only button offered.
  return IDOK;
}
