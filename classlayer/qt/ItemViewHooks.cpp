#include "classlayer/qt/ItemViewHooks.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QToolTip>

#include "kernel/text_conv.h"

CItemViewHooks::CItemViewHooks(QAbstractItemView* view) : QObject(view), m_view(view) {
  setObjectName(QStringLiteral("rmItemViewHooks"));
  view->installEventFilter(this);
  view->viewport()->installEventFilter(this);
}

CItemViewHooks* CItemViewHooks::Of(QAbstractItemView* view) {
  if (view == nullptr) return nullptr;
  for (QObject* child : view->children()) {
    if (auto* hooks = dynamic_cast<CItemViewHooks*>(child)) return hooks;
  }
  return new CItemViewHooks(view);
}

QString CItemViewHooks::TipMarkup(const std::wstring& plain) {
  // Qt guesses whether a tip is markup; a file name with '<' would fool it. So the tip is always
  // markup, with the text escaped and its lines kept as they are.
  const QString text = QString::fromStdWString(kernel::DisplayText(plain)).toHtmlEscaped();
  QString html = QStringLiteral("<p style='white-space:pre'>");
  html += text;
  html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
  html += QStringLiteral("</p>");
  return html;
}

bool CItemViewHooks::eventFilter(QObject* watched, QEvent* event) {
  // Only tooltips and menus are ours. Every other event passes untouched, and before the view is
  // asked for anything: while the view is being destroyed its viewport still sends events here,
  // and the view is no longer a whole item view then.
  if (event->type() != QEvent::ToolTip && event->type() != QEvent::ContextMenu) {
    return QObject::eventFilter(watched, event);
  }
  QWidget* viewport = m_view->viewport();
  if (event->type() == QEvent::ToolTip && watched == viewport && m_tip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = m_view->indexAt(help->pos());
    const std::wstring tip = index.isValid() ? m_tip(index.row()) : std::wstring();
    if (tip.empty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), TipMarkup(tip), viewport, m_view->visualRect(index));
    }
    return true;
  }
  if (event->type() == QEvent::ContextMenu && m_menu &&
      (watched == viewport || watched == m_view)) {
    auto* request = static_cast<QContextMenuEvent*>(event);
    int row = -1;
    QPoint global = request->globalPos();
    if (request->reason() == QContextMenuEvent::Mouse) {
      const QPoint pos =
          watched == viewport ? request->pos() : viewport->mapFrom(m_view, request->pos());
      row = m_view->indexAt(pos).row();
    } else {
      const QModelIndex current = m_view->currentIndex();
      row = current.isValid() ? current.row() : -1;
      if (current.isValid()) global = viewport->mapToGlobal(m_view->visualRect(current).center());
    }
    m_menu(row, global.x(), global.y());
    return true;
  }
  return QObject::eventFilter(watched, event);
}
