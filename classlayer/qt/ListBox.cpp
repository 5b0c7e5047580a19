/*
 * Implements CListBox over a QListWidget. Each method looks the widget up afresh and answers
 * LB_ERR, 0 or empty text when none is attached. Text is stored as displayable text, and tooltips
 * and menus go through the view's CItemViewHooks.
 */
#include "classlayer/ListBox.h"

#include <QListWidget>
#include <QMenu>

#include "classlayer/WindowTypes.h"
#include "classlayer/qt/ItemViewHooks.h"
#include "kernel/text_conv.h"

namespace {

QListWidget* ListOf(const CWnd& wnd) {
  return qobject_cast<QListWidget*>(wnd.GetSafeHwnd());
}

}  // namespace

void CListBox::Attach(QWidget* widget, int id) {
  // Other widget types attach as null, so later calls take the empty paths.
  CWnd::Attach(qobject_cast<QListWidget*>(widget) != nullptr ? widget : nullptr, id);
}

int CListBox::GetCount() const {
  QListWidget* l = ListOf(*this);
  return l != nullptr ? l->count() : 0;
}

int CListBox::InsertString(int index, const std::wstring& text) {
  QListWidget* l = ListOf(*this);
  if (l == nullptr) return LB_ERR;
  // An out-of-range index appends; for example, -1 on three items inserts at 3.
  if (index < 0 || index > l->count()) index = l->count();
  // A log line may carry bytes of a file name that are not valid text; they show as U+FFFD.
  l->insertItem(index, QString::fromStdWString(kernel::DisplayText(text)));
  return index;
}

int CListBox::GetCurSel() const {
  QListWidget* l = ListOf(*this);
  if (l == nullptr) return LB_ERR;
  const QList<QListWidgetItem*> selected = l->selectedItems();
  // The row of the first entry in selectedItems.
  return selected.isEmpty() ? LB_ERR : l->row(selected.front());
}

int CListBox::SetCurSel(int index) {
  QListWidget* l = ListOf(*this);
  if (l == nullptr) return LB_ERR;
  // A negative index clears the selection and still answers LB_ERR.
  if (index < 0) {
    l->clearSelection();
    return LB_ERR;
  }
  if (index >= l->count()) return LB_ERR;
  l->setCurrentRow(index);
  return index;
}

std::wstring CListBox::GetText(int index) const {
  QListWidget* l = ListOf(*this);
  if (l == nullptr || index < 0 || index >= l->count()) return {};
  // Answers the shown text, so invalid bytes come back as U+FFFD.
  return l->item(index)->text().toStdWString();
}

void CListBox::SetToolTipHandler(ToolTipHandler handler) {
  if (QListWidget* l = ListOf(*this)) CItemViewHooks::Of(l)->SetTipHandler(std::move(handler));
}

void CListBox::SetContextMenuHandler(ContextMenuHandler handler) {
  if (QListWidget* l = ListOf(*this)) CItemViewHooks::Of(l)->SetMenuHandler(std::move(handler));
}
