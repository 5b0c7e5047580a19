// CCellDelegate: how the Qt backend draws the cells of a CListCtrl that asks for more than text.
//
// Two looks, both drawn over the cell's own text, which they never change:
//  - a progress column: a cell whose text is a whole number from 0 to 99 ("0".."99", no sign, no
//    leading zero) is drawn as a progress bar filled to that percentage, with the number on it;
//    any other text is drawn as text;
//  - a cell mark (CListCtrl::CellMark): success or failure, drawn as a tinted box behind the text
//    in colours mixed from the view's palette, so that they stay legible in a light and a dark
//    theme alike.
// Internal to the class layer's Qt backend. GUI thread only.
#pragma once

#include <QStyledItemDelegate>
#include <set>

class CCellDelegate : public QStyledItemDelegate {
 public:
  // The item data role that holds a cell's mark (0 none, 1 success, 2 failure).
  static constexpr int kMarkRole = Qt::UserRole + 3;

  explicit CCellDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

  void SetProgressColumn(int column, bool on);
  bool IsProgressColumn(int column) const { return m_progressColumns.count(column) != 0; }

  // The percentage a progress cell shows for text, or -1 when text is drawn as text.
  static int ProgressOf(const QString& text);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 private:
  void PaintProgress(QPainter* painter, const QStyleOptionViewItem& option, int percent,
                     const QString& text) const;
  void PaintMarked(QPainter* painter, const QStyleOptionViewItem& option, int mark) const;

  std::set<int> m_progressColumns;
};
