// Drags URLs onto a list control the way a file manager's drop arrives: a drag-enter, then a drop,
// both sent to the control's viewport (where Qt delivers them), and whether each was accepted.
#pragma once

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QList>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

struct DragResult {
  bool enterAccepted = false;
  bool dropAccepted = false;
};

// control is a scroll area (a list box, a list view). GUI thread only.
inline DragResult DragOnto(QWidget* control, const QList<QUrl>& urls) {
  QWidget* target = qobject_cast<QAbstractScrollArea*>(control)->viewport();
  QMimeData data;
  data.setUrls(urls);
  const QPoint at(10, 10);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  return {enter.isAccepted(), drop.isAccepted()};
}
