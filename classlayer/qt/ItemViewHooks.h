// CItemViewHooks: the tooltip and context-menu callbacks of a list control (CListCtrl, CListBox)
// in the Qt backend. One per view, made on first use as a child object of the view, so it lives
// exactly as long as the view; the callbacks it holds go with it.
//
// Tooltip: when the pointer rests on a row, the tip callback is asked for that row's text; an
// empty answer shows no tip. The text is plain: line feeds break lines, nothing is markup.
// Context menu: a right click (or the menu key) calls the menu callback with the row under the
// pointer (the current row for the key; -1 when there is none) and the screen position for the
// menu. Without a menu callback the request goes on to the window, as before.
// Internal to the class layer's Qt backend. GUI thread only.
#pragma once

#include <QObject>
#include <functional>
#include <string>

class QAbstractItemView;

class CItemViewHooks : public QObject {
 public:
  using TipHandler = std::function<std::wstring(int row)>;
  using MenuHandler = std::function<void(int row, int globalX, int globalY)>;

  // The hooks of view; made and installed on first use.
  static CItemViewHooks* Of(QAbstractItemView* view);

  void SetTipHandler(TipHandler handler) { m_tip = std::move(handler); }
  void SetMenuHandler(MenuHandler handler) { m_menu = std::move(handler); }
  const TipHandler& Tip() const { return m_tip; }

  // Plain text as a tooltip that Qt shows verbatim (no markup, no word wrap).
  static QString TipMarkup(const std::wstring& plain);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit CItemViewHooks(QAbstractItemView* view);

  QAbstractItemView* m_view;
  TipHandler m_tip;
  MenuHandler m_menu;
};
