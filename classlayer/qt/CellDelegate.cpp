/*
 * Draws list cells in two special looks and hands every other cell to QStyledItemDelegate. A
 * registered progress column whose text ProgressOf accepts becomes a style-drawn bar; otherwise a
 * kMarkRole of 1 or 2 becomes a tinted rounded box with bold text. Both first let the style draw
 * the row background without its text, which keeps the selection highlight, and then paint over
 * it.
 */
#include "classlayer/qt/CellDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>

namespace {

// Blends each colour channel linearly, share being b's part: 0 gives a, 1 gives b, and 0.25 gives
// three parts a to one part b. Alpha is not blended, so the result is opaque.
QColor Mix(const QColor& a, const QColor& b, double share) {
  const double keep = 1.0 - share;
  return QColor::fromRgbF(static_cast<float>(a.redF() * keep + b.redF() * share),
                          static_cast<float>(a.greenF() * keep + b.greenF() * share),
                          static_cast<float>(a.blueF() * keep + b.blueF() * share));
}

bool IsDark(const QColor& c) {
  return c.lightnessF() < 0.5;
}

}  // namespace

void CCellDelegate::SetProgressColumn(int column, bool on) {
  if (on) {
    m_progressColumns.insert(column);
  } else {
    m_progressColumns.erase(column);
  }
}

int CCellDelegate::ProgressOf(const QString& text) {
  if (text.isEmpty() || text.size() > 2) return -1;
  // A leading zero is refused, so "07" stays text while "0" and "7" are progress.
  if (text.size() == 2 && text[0] == QLatin1Char('0')) return -1;
  int value = 0;
  for (QChar c : text) {
    // Any non-digit ends it: "-5" and "4%" give -1, while "42" builds 4 and then 4 * 10 + 2 = 42.
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
    value = value * 10 + (c.unicode() - '0');
  }
  return value;
}

void CCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
  const QString text = index.data(Qt::DisplayRole).toString();
  // A progress cell wins over a mark; one whose text is not a percentage falls through to the mark
  // check.
  if (IsProgressColumn(index.column())) {
    const int percent = ProgressOf(text);
    if (percent >= 0) {
      QStyleOptionViewItem opt = option;
      initStyleOption(&opt, index);
      PaintProgress(painter, opt, percent, text);
      return;
    }
  }
  const int mark = index.data(kMarkRole).toInt();
  if (mark == 1 || mark == 2) {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    PaintMarked(painter, opt, mark);
    return;
  }
  QStyledItemDelegate::paint(painter, option, index);
}

void CCellDelegate::PaintProgress(QPainter* painter, const QStyleOptionViewItem& option,
                                  int percent, const QString& text) const {
  const QWidget* widget = option.widget;
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  // The row's own background first (selection included), then the bar inside the cell.
  QStyleOptionViewItem background = option;
  // The text is cleared so that the style draws only background and selection; the bar carries the
  // number instead.
  background.text.clear();
  style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

  QStyleOptionProgressBar bar;
  bar.initFrom(widget);
  bar.state = option.state | QStyle::State_Horizontal;
  bar.rect = option.rect.adjusted(3, 2, -3, -2);
  bar.palette = option.palette;
  bar.fontMetrics = option.fontMetrics;
  bar.minimum = 0;
  bar.maximum = 100;
  bar.progress = percent;
  bar.text = text;
  bar.textVisible = true;
  bar.textAlignment = Qt::AlignCenter;
  style->drawControl(QStyle::CE_ProgressBar, &bar, painter, widget);
}

void CCellDelegate::PaintMarked(QPainter* painter, const QStyleOptionViewItem& option,
                                int mark) const {
  const QWidget* widget = option.widget;
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  QStyleOptionViewItem background = option;
  const QString text = background.text;
  background.text.clear();
  style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

  // Tint and text colour mixed from the palette: on a dark base the tint stays dark and the text
  // light, on a light base the other way round, so the text keeps its contrast.
  const QColor base = option.palette.color(QPalette::Base);
  const QColor ink = option.palette.color(QPalette::Text);
  const QColor hue = mark == 1 ? QColor(0x2e, 0xa0, 0x43) : QColor(0xd0, 0x36, 0x36);
  const bool dark = IsDark(base);
  // The fill leans further toward the hue on a dark base (0.45) than on a light one (0.25), and
  // the edge further still.
  const QColor fill = Mix(base, hue, dark ? 0.45 : 0.25);
  const QColor edge = Mix(base, hue, dark ? 0.85 : 0.7);
  const QColor textColour = Mix(ink, hue, dark ? 0.25 : 0.55);

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  // Half-pixel insets put the 1-pixel antialiased outline on pixel centres, which keeps it sharp.
  const QRectF box = QRectF(option.rect).adjusted(3.5, 2.5, -3.5, -2.5);
  painter->setPen(QPen(edge, 1.0));
  painter->setBrush(fill);
  painter->drawRoundedRect(box, 3.0, 3.0);
  QFont font = option.font;
  font.setBold(true);
  painter->setFont(font);
  painter->setPen(textColour);
  painter->drawText(option.rect, static_cast<int>(option.displayAlignment), text);
  // Restoring keeps this cell's pen, brush, font and hint from reaching the next cell painted with
  // the same painter.
  painter->restore();
}
