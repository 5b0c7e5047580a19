/*
 * Wraps a QListWidget as a line list: Attach keeps only a QListWidget, and every other method
 * fetches it again through List(), so each answers LB_ERR, 0 or empty text while no list is
 * attached.
 */
#include "classlayer/ListBox.h"

#include <QListWidget>
#include <QMenu>

#include "classlayer/ItemViewHooks.h"
#include "classlayer/WindowTypes.h"
#include "kernel/text_conv.h"

void CListBox::Attach(QWidget* widget, int id) {
  // Any other widget attaches as null, which leaves the box inert.
  CWnd::Attach(qobject_cast<QListWidget*>(widget) != nullptr ? widget : nullptr, id);
}

QListWidget* CListBox::List() const {
  return qobject_cast<QListWidget*>(GetSafeHwnd());
}

int CListBox::GetCount() const {
  QListWidget* l = List();
  return l != nullptr ? l->count() : 0;
}

int CListBox::InsertString(int index, const std::wstring& text) {
  QListWidget* l = List();
  if (l == nullptr) return LB_ERR;
  // With 3 lines, an index of -1 or 7 becomes 3, which appends.
  if (index < 0 || index > l->count()) index = l->count();
  // A log line may carry bytes of a file name that are not valid text; they show as U+FFFD.
  l->insertItem(index, QString::fromStdWString(kernel::DisplayText(text)));
  return index;
}

int CListBox::GetCurSel() const {
  QListWidget* l = List();
  if (l == nullptr) return LB_ERR;
  const QList<QListWidgetItem*> selected = l->selectedItems();
  // The first of the selected items gives the row.
  return selected.isEmpty() ? LB_ERR : l->row(selected.front());
}

int CListBox::SetCurSel(int index) {
  QListWidget* l = List();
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
  QListWidget* l = List();
  if (l == nullptr || index < 0 || index >= l->count()) return {};
  // Answers the stored display text, so bytes replaced on insertion come back as U+FFFD.
  return l->item(index)->text().toStdWString();
}

void CListBox::SetToolTipHandler(ToolTipHandler handler) {
  // Without a list the handler is discarded.
  if (QListWidget* l = List()) CItemViewHooks::Of(l)->SetTipHandler(std::move(handler));
}

void CListBox::SetContextMenuHandler(ContextMenuHandler handler) {
  if (QListWidget* l = List()) CItemViewHooks::Of(l)->SetMenuHandler(std::move(handler));
}
