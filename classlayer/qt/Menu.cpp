/*
 * Shows CMenu's items as a QMenu at a screen point and waits. It answers the chosen item's id, or
 * 0 when the menu is dismissed or empty; the flags argument is not used.
 */
#include "classlayer/Menu.h"

#include <QMenu>

UINT_PTR CMenu::TrackPopupMenu(UINT, int x, int y, QWidget* owner) const {
  if (m_items.empty()) return 0;
  QMenu menu(owner);
  for (const Item& item : m_items) {
    if ((item.flags & MF_SEPARATOR) != 0) {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(QString::fromStdWString(item.text));
    // The id travels on the action, so the chosen action gives it back.
    action->setData(QVariant::fromValue(static_cast<qulonglong>(item.id)));
    action->setEnabled((item.flags & MF_GRAYED) == 0);
  }
  QAction* chosen = menu.exec(QPoint(x, y));
  return chosen != nullptr ? static_cast<UINT_PTR>(chosen->data().toULongLong()) : 0;
}
