/*
 * Implements CListCtrl's report view over a QTableWidget. Columns are table columns, whose header
 * item keeps the column format. Rows are table rows, and a row's item data lives on its column-0
 * cell. A cell keeps its exact text as bytes when that text differs from what it shows. A
 * CCellDelegate, installed on first use, draws marks and progress bars; tooltips and context menus
 * go through CItemViewHooks. Each method fetches the table afresh and answers -1, false, 0 or
 * empty without one.
 */
#include "classlayer/ListCtrl.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableWidget>

#include "classlayer/qt/CellDelegate.h"
#include "classlayer/qt/ItemViewHooks.h"
#include "kernel/text_conv.h"

namespace {

Qt::Alignment AlignmentOf(int format) {
  // Only the low two bits choose the alignment; 1 is right, 2 is center, and 0 or 3 fall to left.
  switch (format & 0x3) {
    case LVCFMT_CENTER:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    case LVCFMT_RIGHT:
      return Qt::AlignRight | Qt::AlignVCenter;
    default:
      return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

constexpr int kFormatRole = Qt::UserRole + 1;  // the column format, kept on the header item
constexpr int kDataRole = Qt::UserRole;        // the row's item data, kept on the column 0 cell
// A cell's text exactly as set, where it differs from what the cell shows: wide text may carry
// bytes of a file name that are not valid text (kernel/text_conv.h), which the cell shows as
// replacement characters while GetItemText still answers the exact text.
constexpr int kExactTextRole = Qt::UserRole + 2;

}  // namespace

void CListCtrl::Attach(QWidget* widget, int id) {
  CWnd::Attach(qobject_cast<QTableWidget*>(widget) != nullptr ? widget : nullptr, id);
}

namespace {

QTableWidget* TableOf(const CWnd& wnd) {
  return qobject_cast<QTableWidget*>(wnd.GetSafeHwnd());
}

}  // namespace

void CListCtrl::SetExtendedStyle(DWORD exStyle) {
  m_dwExStyle = exStyle;
  QTableWidget* t = TableOf(*this);
  if (t == nullptr) return;
  t->setShowGrid((exStyle & LVS_EX_GRIDLINES) != 0);
  t->setSelectionBehavior((exStyle & LVS_EX_FULLROWSELECT) != 0 ? QAbstractItemView::SelectRows
                                                                : QAbstractItemView::SelectItems);
}

int CListCtrl::InsertColumn(int col, const std::wstring& heading, int format, int width) {
  QTableWidget* t = TableOf(*this);
  if (t == nullptr || col < 0) return -1;
  // A column past the end is appended; for example, 5 with two columns inserts at 2.
  if (col > t->columnCount()) col = t->columnCount();
  t->insertColumn(col);
  auto* header = new QTableWidgetItem(QString::fromStdWString(heading));
  header->setTextAlignment(AlignmentOf(format));
  // The format is kept so that SetItemText can align the cells it creates later in this column.
  header->setData(kFormatRole, format);
  t->setHorizontalHeaderItem(col, header);
  t->setColumnWidth(col, width);
  return col;
}

int CListCtrl::GetColumnCount() const {
  QTableWidget* t = TableOf(*this);
  return t != nullptr ? t->columnCount() : 0;
}

int CListCtrl::GetColumnWidth(int col) const {
  QTableWidget* t = TableOf(*this);
  return t != nullptr && col >= 0 && col < t->columnCount() ? t->columnWidth(col) : 0;
}

int CListCtrl::GetColumnFormat(int col) const {
  QTableWidget* t = TableOf(*this);
  if (t == nullptr) return LVCFMT_LEFT;
  // A column out of range has no header item, so it answers LVCFMT_LEFT.
  QTableWidgetItem* header = t->horizontalHeaderItem(col);
  return header != nullptr ? header->data(kFormatRole).toInt() : LVCFMT_LEFT;
}

std::wstring CListCtrl::GetColumnHeading(int col) const {
  QTableWidget* t = TableOf(*this);
  if (t == nullptr) return {};
  QTableWidgetItem* header = t->horizontalHeaderItem(col);
  return header != nullptr ? header->text().toStdWString() : std::wstring();
}

int CListCtrl::GetItemCount() const {
  QTableWidget* t = TableOf(*this);
  return t != nullptr ? t->rowCount() : 0;
}

int CListCtrl::InsertItem(int row, const std::wstring& text) {
  QTableWidget* t = TableOf(*this);
  if (t == nullptr) return -1;
  if (row < 0 || row > t->rowCount()) row = t->rowCount();
  t->insertRow(row);
  // The row's first cell is made through SetItemText, so it gets the same exact-text handling and
  // alignment as any other cell.
  SetItemText(row, 0, text);
  return row;
}

bool CListCtrl::DeleteItem(int row) {
  QTableWidget* t = TableOf(*this);
  if (t == nullptr || row < 0 || row >= t->rowCount()) return false;
  t->removeRow(row);
  return true;
}

bool CListCtrl::DeleteAllItems() {
  QTableWidget* t = TableOf(*this);
  if (t == nullptr) return false;
  t->setRowCount(0);
  return true;
}

std::wstring CListCtrl::GetItemText(int row, int col) const {
  QTableWidget* t = TableOf(*this);
  if (t == nullptr) return {};
  QTableWidgetItem* cell = t->item(row, col);
  if (cell == nullptr) return std::wstring();
  const QVariant exact = cell->data(kExactTextRole);
  // Without exact bytes, the shown text is the text that was set.
  if (!exact.isValid()) return cell->text().toStdWString();
  const QByteArray bytes = exact.toByteArray();
  // Rebuilds the wide text from the kept bytes instead of the replacement characters the cell
  // shows.
  return kernel::NarrowToWide(std::string_view(bytes.constData(), bytes.size()));
}

bool CListCtrl::SetItemText(int row, int col, const std::wstring& text) {
  QTableWidget* t = TableOf(*this);
  if (t == nullptr || row < 0 || row >= t->rowCount() || col < 0 || col >= t->columnCount()) {
    return false;
  }
  const std::wstring shown = kernel::DisplayText(text);
  const QString value = QString::fromStdWString(shown);
  // The exact text, kept only where it differs from the shown one, as the bytes it stands for.
  QVariant exact;
  // exact stays invalid when nothing was replaced or the conversion gives nothing; storing that
  // invalid value makes GetItemText fall back to the shown text.
  if (shown != text) {
    if (const auto bytes = kernel::WideToNarrow(text)) {
      exact = QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size()));
    }
  }
  if (QTableWidgetItem* cell = t->item(row, col)) {
    // setText runs only on a real change.
    if (cell->text() != value) cell->setText(value);
    cell->setData(kExactTextRole, exact);
    return true;
  }
  auto* cell = new QTableWidgetItem(value);
  cell->setData(kExactTextRole, exact);
  // Cells can be selected but not edited.
  cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  cell->setTextAlignment(AlignmentOf(GetColumnFormat(col)));
  t->setItem(row, col, cell);
  return true;
}

DWORD_PTR CListCtrl::GetItemData(int row) const {
  QTableWidget* t = TableOf(*this);
  if (t == nullptr) return 0;
  QTableWidgetItem* cell = t->item(row, 0);
  // A missing cell or unset data answers 0.
  return cell != nullptr ? static_cast<DWORD_PTR>(cell->data(kDataRole).toULongLong()) : 0;
}

bool CListCtrl::SetItemData(int row, DWORD_PTR data) {
  QTableWidget* t = TableOf(*this);
  if (t == nullptr || row < 0 || row >= t->rowCount()) return false;
  // Item data lives on the column-0 cell, so an empty one is made first when the row has none.
  if (t->item(row, 0) == nullptr) SetItemText(row, 0, std::wstring());
  t->item(row, 0)->setData(kDataRole, QVariant::fromValue<qulonglong>(data));
  return true;
}

// Only LVNI_SELECTED is answered. The result is the smallest selected row after start: with rows 2
// and 5 selected, start -1 gives 2 and start 2 gives 5. Several selected cells in one row do not
// change the minimum.
int CListCtrl::GetNextItem(int start, UINT flags) const {
  QTableWidget* t = TableOf(*this);
  if (t == nullptr || (flags & LVNI_SELECTED) == 0) return -1;
  int next = -1;
  for (const QModelIndex& index : t->selectionModel()->selectedIndexes()) {
    if (index.row() > start && (next < 0 || index.row() < next)) next = index.row();
  }
  return next;
}

void CListCtrl::SetSelectedRow(int row) {
  QTableWidget* t = TableOf(*this);
  if (t == nullptr) return;
  t->clearSelection();
  // With the selection cleared, a row out of range leaves nothing selected.
  if (row < 0 || row >= t->rowCount() || t->columnCount() == 0) return;
  // The Rows flag selects the whole row, whatever the table's selection behavior.
  t->selectionModel()->select(t->model()->index(row, 0),
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

namespace {

// The table's cell delegate, installed on first use.
CCellDelegate* CellDelegateOf(QTableWidget* t) {
  // An existing CCellDelegate is reused, so all its column settings stay on one object.
  if (auto* d = dynamic_cast<CCellDelegate*>(t->itemDelegate())) return d;
  auto* d = new CCellDelegate(t);
  t->setItemDelegate(d);
  return d;
}

}  // namespace

void CListCtrl::SetColumnProgressBars(int col, bool on) {
  QTableWidget* t = TableOf(*this);
  if (t == nullptr || col < 0) return;
  CellDelegateOf(t)->SetProgressColumn(col, on);
  // The repaint makes existing cells show the change at once.
  t->viewport()->update();
}

bool CListCtrl::SetItemMark(int row, int col, CellMark mark) {
  QTableWidget* t = TableOf(*this);
  if (t == nullptr || row < 0 || row >= t->rowCount() || col < 0 || col >= t->columnCount()) {
    return false;
  }
  // Makes sure the delegate that draws marks is installed.
  CellDelegateOf(t);
  if (t->item(row, col) == nullptr) SetItemText(row, col, std::wstring());
  QTableWidgetItem* cell = t->item(row, col);
  // kSuccess maps to 1, kFailure to 2 and kNone to 0; 0 is stored as an invalid value, which
  // GetItemMark reads back as kNone.
  const int value = mark == CellMark::kSuccess ? 1 : mark == CellMark::kFailure ? 2 : 0;
  if (cell->data(CCellDelegate::kMarkRole).toInt() != value) {
    cell->setData(CCellDelegate::kMarkRole, value == 0 ? QVariant() : QVariant(value));
  }
  return true;
}

CListCtrl::CellMark CListCtrl::GetItemMark(int row, int col) const {
  QTableWidget* t = TableOf(*this);
  QTableWidgetItem* cell = t != nullptr ? t->item(row, col) : nullptr;
  if (cell == nullptr) return CellMark::kNone;
  switch (cell->data(CCellDelegate::kMarkRole).toInt()) {
    case 1:
      return CellMark::kSuccess;
    case 2:
      return CellMark::kFailure;
    default:
      return CellMark::kNone;
  }
}

void CListCtrl::SetInfoTipHandler(InfoTipHandler handler) {
  if (QTableWidget* t = TableOf(*this)) CItemViewHooks::Of(t)->SetTipHandler(std::move(handler));
}

void CListCtrl::SetContextMenuHandler(ContextMenuHandler handler) {
  if (QTableWidget* t = TableOf(*this)) CItemViewHooks::Of(t)->SetMenuHandler(std::move(handler));
}
