// Drives the next pop-up menu from inside its modal loop, the way an operator would: reads its
// entries and chooses one with the keyboard (or dismisses it).
#pragma once

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QStringList>
#include <QTimer>
#include <functional>

struct PopupSeen {
  QStringList texts;    // the entries' captions, separators left out
  QList<bool> enabled;  // whether each can be chosen
  int separators = 0;
};

// Once the next pop-up menu is open: records it into seen, then chooses the entry with caption
// choose (Return on it), or dismisses the menu when choose is empty or names no entry.
inline void WhenPopupOpens(PopupSeen* seen, const QString& choose) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, seen, choose] {
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (popup == nullptr || !popup->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    QAction* chosen = nullptr;
    for (QAction* action : popup->actions()) {
      if (action->isSeparator()) {
        ++seen->separators;
        continue;
      }
      seen->texts << action->text();
      seen->enabled << action->isEnabled();
      if (!choose.isEmpty() && action->text() == choose) chosen = action;
    }
    if (chosen == nullptr) {
      popup->close();
      return;
    }
    popup->setActiveAction(chosen);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(popup, &press);
  });
  timer->start();
}
