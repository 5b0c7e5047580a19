/*
 * Builds a Qt dialog from the CDialog template and turns Qt's events, clicks, timers and posted
 * events into the dialog's own messages through SendMessage. CreateWindowAndInit makes the window
 * and its controls, publishes the window and calls OnInitDialog; Create then shows it, while
 * DoModal runs it and afterwards destroys it. The window pointer, guarded by m_csWindow, is what
 * other threads reach through PostMessage and GetSafeHwnd. EndDialog and closeEvent cooperate
 * through m_bEnding, so the window closes only after a result is set.
 */
#include "classlayer/Dialog.h"

#include <unistd.h>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTableWidget>
#include <QThread>
#include <QWindow>

#include <utility>

#include "classlayer/DataExchange.h"
#include "classlayer/MessageBox.h"
#include "classlayer/Resources.h"
#include "classlayer/qt/DialogFont.h"
#include "kernel/stop_signals.h"

namespace {

QEvent::Type MessageEventType() {
  // Registered once, on first use, so every posted message carries the same event type that
  // CDialogWindow::event checks.
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

// A posted message. When it is destroyed without having been handled (its window went first),
// the drop function releases whatever the message carried.
class CMessageEvent : public QEvent {
 public:
  CMessageEvent(UINT message, WPARAM wParam, LPARAM lParam, std::function<void()> drop)
      : QEvent(MessageEventType()),
        m_message(message),
        m_wParam(wParam),
        m_lParam(lParam),
        m_drop(std::move(drop)) {}
  // A message still unhandled when Qt discards it, for instance because its window was deleted,
  // gives its payload back through the drop function.
  ~CMessageEvent() override {
    if (!m_handled && m_drop) m_drop();
  }
  UINT m_message;
  WPARAM m_wParam;
  LPARAM m_lParam;
  bool m_handled = false;

 private:
  std::function<void()> m_drop;
};

}  // namespace

// The Qt window of a CDialog: turns Qt's events into the dialog's messages.
class CDialogWindow : public QDialog {
 public:
  CDialogWindow(CDialog& owner, QWidget* parent, Qt::WindowFlags flags)
      : QDialog(parent, flags), m_owner(owner) {}

  bool m_bEnding = false;  // EndDialog has run: let the window close

 protected:
  bool event(QEvent* e) override {
    if (e->type() == MessageEventType()) {
      auto* message = static_cast<CMessageEvent*>(e);
      // Marked before dispatch, so the destructor, run when Qt deletes the event after this
      // returns, leaves the payload alone.
      message->m_handled = true;  // the handler owns the payload from here on
      m_owner.SendMessage(message->m_message, message->m_wParam, message->m_lParam);
      return true;
    }
    return QDialog::event(e);
  }

  void timerEvent(QTimerEvent* e) override {
    m_owner.OnNativeTimer(static_cast<UINT_PTR>(e->timerId()));
  }

  void closeEvent(QCloseEvent* e) override {
    if (m_bEnding) {
      e->accept();
      return;
    }
    // The close box: the dialog decides (its default ends it as Cancel).
    e->ignore();
    // Ignoring the event keeps the window open; it closes only when the handler ends the dialog,
    // and EndDialog sets m_bEnding first.
    m_owner.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
  }

  void keyPressEvent(QKeyEvent* e) override {
    // Keys with Ctrl, Alt or Meta keep Qt's handling; plain, Shift and keypad keys are handled
    // below.
    if (e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
      QDialog::keyPressEvent(e);
      return;
    }
    switch (e->key()) {
      case Qt::Key_Escape:
        // Escape becomes a Cancel click rather than QDialog's own reject, so it reaches the
        // dialog's command handler.
        m_owner.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // A focused push button takes Enter as a click; elsewhere Enter means OK.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
          button->click();
        } else {
          m_owner.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
        return;
      default:
        QDialog::keyPressEvent(e);
    }
  }

  void contextMenuEvent(QContextMenuEvent* e) override {
    m_owner.ShowSystemMenu(e->globalPos().x(), e->globalPos().y());
  }

  void paintEvent(QPaintEvent*) override {
    // The flag lets DrawIcon paint only while this paint event runs, the one time Qt allows a
    // QPainter on the widget.
    m_owner.m_bInPaint = true;
    m_owner.SendMessage(WM_PAINT, 0, 0);
    m_owner.m_bInPaint = false;
  }

  void resizeEvent(QResizeEvent* e) override {
    QDialog::resizeEvent(e);
    // Width goes in the low 16 bits and height in the high: 300 by 200 gives 300 | (200 << 16) =
    // 13107500.
    const LPARAM size = (width() & 0xFFFF) | ((height() & 0xFFFF) << 16);
    m_owner.SendMessage(WM_SIZE, 0, size);
  }

 private:
  CDialog& m_owner;
};

namespace {

Qt::FocusPolicy FocusOf(DWORD style) {
  // A tab stop takes focus by Tab and by click; other controls take it only by click.
  return (style & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus;
}

QWidget* MakeControl(const CControlTemplate& c, QWidget* parent, const QFont& font) {
  const QString text = QString::fromStdWString(c.text);
  switch (c.kind) {
    case ControlKind::PushButton: {
      auto* button = new QPushButton(text, parent);
      // Without autoDefault a focused button does not become the default; only BS_DEFPUSHBUTTON
      // marks one.
      button->setAutoDefault(false);
      button->setDefault((c.style & BS_DEFPUSHBUTTON) != 0);
      button->setFocusPolicy(FocusOf(c.style));
      return button;
    }
    case ControlKind::ListBox: {
      auto* list = new QListWidget(parent);
      list->setFrameShape((c.style & WS_BORDER) != 0 ? QFrame::Box : QFrame::NoFrame);
      list->setVerticalScrollBarPolicy((c.style & WS_VSCROLL) != 0 ? Qt::ScrollBarAsNeeded
                                                                   : Qt::ScrollBarAlwaysOff);
      // No horizontal extent is ever set, so a long line is cut at the edge, unelided.
      list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      list->setTextElideMode(Qt::ElideNone);
      list->setUniformItemSizes(true);
      list->setSelectionMode(QAbstractItemView::SingleSelection);
      list->setFocusPolicy(FocusOf(c.style));
      return list;
    }
    case ControlKind::ListView: {
      auto* table = new QTableWidget(0, 0, parent);
      table->verticalHeader()->hide();
      table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
      table->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 4);
      table->horizontalHeader()->setSectionsClickable(false);
      table->horizontalHeader()->setHighlightSections(false);
      table->horizontalHeader()->setStretchLastSection(false);
      table->setEditTriggers(QAbstractItemView::NoEditTriggers);
      table->setSelectionMode((c.style & LVS_SINGLESEL) != 0
                                  ? QAbstractItemView::SingleSelection
                                  : QAbstractItemView::ExtendedSelection);
      table->setSelectionBehavior(QAbstractItemView::SelectItems);
      table->setShowGrid(false);
      table->setWordWrap(false);
      table->setCornerButtonEnabled(false);
      table->setFrameShape((c.style & WS_BORDER) != 0 ? QFrame::Box : QFrame::NoFrame);
      table->setFocusPolicy(FocusOf(c.style));
      return table;
    }
    case ControlKind::Edit: {
      auto* edit = new QLineEdit(parent);
      edit->setReadOnly((c.style & ES_READONLY) != 0);
      edit->setFrame((c.style & WS_BORDER) != 0);
      edit->setFocusPolicy(FocusOf(c.style));
      return edit;
    }
    case ControlKind::GroupBox: {
      auto* group = new QGroupBox(text, parent);
      group->setFocusPolicy(Qt::NoFocus);
      return group;
    }
    case ControlKind::StaticText: {
      auto* label = new QLabel(text, parent);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      label->setTextFormat(Qt::PlainText);
      label->setFocusPolicy(Qt::NoFocus);
      return label;
    }
    case ControlKind::StaticIcon: {
      auto* label = new QLabel(parent);
      label->setFocusPolicy(Qt::NoFocus);
      // The static's text holds the icon's resource number; text that is not a number parses as 0.
      const HICON icon = LoadIconResource(text.toInt());
      if (icon != nullptr) label->setPixmap(icon->pixmap(32, 32));
      return label;
    }
  }
  return nullptr;
}

}  // namespace

namespace {

// The window commands of a dialog with a modal frame and no minimise or maximise box.
CMenu DefaultSystemMenu() {
  CMenu menu;
  menu.AppendMenu(MF_STRING, SC_MOVE, L"移动(&M)");
  menu.AppendMenu(MF_STRING, SC_CLOSE, L"关闭(&C)");
  return menu;
}

}  // namespace

QWidget* CDialog::GetSafeHwnd() const {
  std::lock_guard<std::mutex> lock(m_csWindow);
  return m_pWindow;
}

bool CDialog::CreateWindowAndInit() {
  // A dialog has at most one window at a time; a second Create or DoModal fails until
  // DestroyWindow has run.
  if (GetSafeHwnd() != nullptr) return false;
  // CustomizeWindowHint leaves only the title and close buttons that the template's styles ask
  // for.
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
  if ((m_template.style & WS_CAPTION) != 0) flags |= Qt::WindowTitleHint;
  if ((m_template.style & WS_SYSMENU) != 0) {
    flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  }
  auto* window =
      new CDialogWindow(*this, m_pParent != nullptr ? m_pParent->GetSafeHwnd() : nullptr, flags);
  const QFont font = DialogFont(m_template.fontFace, m_template.pointSize);
  window->setFont(font);
  window->setWindowTitle(QString::fromStdWString(m_template.caption));
  m_units = DialogBaseUnits(font);
  // The template's size is in dialog units, turned into pixels with the font's base units.
  const QRect client = ToQRect(MapDialogRect(m_units, 0, 0, m_template.cx, m_template.cy));
  // A modal frame without a sizing border: the dialog keeps its template size.
  window->setFixedSize(client.size());

  m_controls.clear();
  m_controlById.clear();
  for (const CControlTemplate& c : m_template.controls) {
    QWidget* control = MakeControl(c, window, font);
    if (control == nullptr) continue;
    control->setGeometry(ToQRect(MapDialogRect(m_units, c.x, c.y, c.cx, c.cy)));
    control->setObjectName(QStringLiteral("ctl%1").arg(c.id));
    m_controls.push_back(control);
    // IDC_STATIC is shared by many labels, so those are kept in m_controls but cannot be looked up
    // by id.
    if (c.id != IDC_STATIC) m_controlById.emplace(c.id, control);
    const int id = c.id;
    if (auto* button = qobject_cast<QPushButton*>(control)) {
      // Connected with the window as context, so the connection ends when the window is deleted.
      QObject::connect(button, &QPushButton::clicked, window, [this, id] {
        SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), BN_CLICKED), 0);
      });
    } else if (auto* list = qobject_cast<QListWidget*>(control); list && (c.style & LBS_NOTIFY)) {
      QObject::connect(list, &QListWidget::itemDoubleClicked, window, [this, id] {
        SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), LBN_DBLCLK), 0);
      });
    }
  }

  {
    // The window is published only after its controls exist, so a message posted from another
    // thread never meets a half-built window.
    std::lock_guard<std::mutex> lock(m_csWindow);
    m_pWindow = window;
    m_idGuiThread = std::this_thread::get_id();
  }
  // Reset before OnInitDialog, which may already call EndDialog and set its own result.
  m_nResult = -1;
  m_bEnded = false;
  m_sysMenu = DefaultSystemMenu();
  OnInitDialog();
  return true;
}

bool CDialog::Create() {
  if (!CreateWindowAndInit()) return false;
  if ((m_template.style & WS_VISIBLE) != 0 && !m_bEnded) GetSafeHwnd()->show();
  return true;
}

INT_PTR CDialog::DoModal() {
  if (!CreateWindowAndInit()) return -1;
  // When OnInitDialog has ended the dialog, the loop is skipped; otherwise exec returns once
  // EndDialog calls done.
  if (!m_bEnded) {
    m_bModal = true;
    m_pWindow->exec();
    m_bModal = false;
  }
  DestroyWindow();
  // EndDialog's result, or the -1 set at creation when nothing ended the dialog.
  return m_nResult;
}

void CDialog::EndDialog(int result) {
  // Recorded first, so the result stands even when there is no window to close.
  m_nResult = result;
  m_bEnded = true;
  CDialogWindow* window = static_cast<CDialogWindow*>(GetSafeHwnd());
  if (window == nullptr) return;
  window->m_bEnding = true;
  // done hides the window and ends a running exec loop with this code.
  window->done(result);
}

void CDialog::DestroyWindow() {
  if (GetSafeHwnd() == nullptr) return;
  // WM_DESTROY goes out while the window and controls are still attached, so the handler can still
  // read them.
  SendMessage(WM_DESTROY, 0, 0);

  CDialogWindow* window = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_csWindow);
    // Detached under the lock, so from here PostMessage on any thread drops its message instead of
    // posting to a dying window.
    window = std::exchange(m_pWindow, nullptr);
  }
  for (const auto& timer : m_timerByNativeId) window->killTimer(static_cast<int>(timer.first));
  m_timerByNativeId.clear();
  m_controls.clear();
  m_controlById.clear();
  // Deleting the window drops the messages still queued for it; their drop functions run now.
  delete window;
}

bool CDialog::PostMessage(UINT message, WPARAM wParam, LPARAM lParam, std::function<void()> drop) {
  {
    std::lock_guard<std::mutex> lock(m_csWindow);
    // The lock is held across postEvent, so DestroyWindow cannot delete the window between the
    // check and the post; Qt takes ownership of the event.
    if (m_pWindow != nullptr) {
      // Qt keeps the posting order of events for one receiver, whichever thread posts them.
      QCoreApplication::postEvent(m_pWindow,
                                  new CMessageEvent(message, wParam, lParam, std::move(drop)));
      return true;
    }
  }
  // With no window, the payload is released at once and the caller learns that nothing was posted.
  if (drop) drop();
  return false;
}

void CDialog::CloseOnStopSignals() {
  QWidget* window = GetSafeHwnd();
  const int fd = kernel::StopSignalDescriptor();
  // Nothing happens without a window, or when kernel::StopSignalDescriptor gives a negative
  // descriptor.
  if (window == nullptr || fd < 0) return;
  // Owned by the window, so it goes with it.
  auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, window);
  QObject::connect(notifier, &QSocketNotifier::activated, window, [this, fd] {
    char buffer[16];
    // Every pending byte is read so that the notifier does not fire again for the same signals;
    // then the dialog is asked to close as if from its close box.
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
    SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
  });
}

UINT_PTR CDialog::SetTimer(UINT_PTR id, UINT elapse) {
  QWidget* window = GetSafeHwnd();
  if (window == nullptr) return 0;
  KillTimer(id);
  const int qtId = window->startTimer(static_cast<int>(elapse));
  // startTimer answers 0 when Qt cannot start a timer, and that 0 is passed on as failure.
  if (qtId == 0) return 0;
  m_timerByNativeId[static_cast<UINT_PTR>(qtId)] = id;
  return id;
}

bool CDialog::KillTimer(UINT_PTR id) {
  QWidget* window = GetSafeHwnd();
  // Searched by the caller's id, since the map is keyed by Qt's id; SetTimer keeps the caller's
  // ids unique.
  for (auto it = m_timerByNativeId.begin(); it != m_timerByNativeId.end(); ++it) {
    if (it->second != id) continue;
    if (window != nullptr) window->killTimer(static_cast<int>(it->first));
    m_timerByNativeId.erase(it);
    return true;
  }
  return false;
}

void CDialog::OnNativeTimer(UINT_PTR nativeId) {
  const auto it = m_timerByNativeId.find(nativeId);
  if (it != m_timerByNativeId.end()) SendMessage(WM_TIMER, it->second, 0);
}

CMenu* CDialog::GetSystemMenu(bool revert) {
  if ((m_template.style & WS_SYSMENU) == 0) return nullptr;
  if (revert) m_sysMenu = DefaultSystemMenu();
  return &m_sysMenu;
}

void CDialog::ShowSystemMenu(int globalX, int globalY) {
  QWidget* window = GetSafeHwnd();
  if (window == nullptr || m_sysMenu.Items().empty()) return;
  QMenu menu(window);
  for (const CMenu::Item& item : m_sysMenu.Items()) {
    if (item.flags & MF_SEPARATOR) {
      menu.addSeparator();
    } else {
      // Each action carries its command id, which becomes WM_SYSCOMMAND's wParam when that action
      // is chosen.
      menu.addAction(QString::fromStdWString(item.text))->setData(QVariant::fromValue(item.id));
    }
  }
  QAction* chosen = menu.exec(QPoint(globalX, globalY));
  if (chosen != nullptr) {
    SendMessage(WM_SYSCOMMAND, static_cast<WPARAM>(chosen->data().value<UINT_PTR>()), 0);
  }
}

void CDialog::SetIcon(HICON icon, bool bigIcon) {
  (bigIcon ? m_iconBig : m_iconSmall) = icon;
  if (QWidget* window = GetSafeHwnd()) {
    // The big icon wins over the small one; with neither, the window icon is cleared.
    const HICON shown = m_iconBig != nullptr ? m_iconBig : m_iconSmall;
    window->setWindowIcon(shown != nullptr ? *shown : QIcon());
  }
}

bool CDialog::IsIconic() const {
  QWidget* window = GetSafeHwnd();
  return window != nullptr && window->isMinimized();
}

CRect CDialog::GetClientRect() const {
  QWidget* window = GetSafeHwnd();
  if (window == nullptr) return CRect{};
  // The client rectangle is the whole widget, starting at 0, 0; without a window it is empty.
  return CRect{0, 0, window->width(), window->height()};
}

void CDialog::DrawIcon(int x, int y, HICON icon) {
  QWidget* window = GetSafeHwnd();
  // Outside WM_PAINT's handling the call does nothing, as it does for a null or empty icon; the
  // icon is drawn at 32 by 32 pixels.
  if (window == nullptr || !m_bInPaint || icon == nullptr || icon->isNull()) return;
  QPainter painter(window);
  icon->paint(&painter, x, y, 32, 32);
}

void CDialog::OnSysCommand(UINT id, LPARAM) {
  // The low four bits of the command are masked off, so SC_CLOSE with extra low bits still closes.
  switch (id & 0xFFF0u) {
    case SC_CLOSE:
      // The close box and stop signals both arrive here and end up in OnCancel.
      OnCancel();
      return;
    case SC_MOVE:
      // The window manager moves the window with the pointer, where it supports that.
      if (QWidget* window = GetSafeHwnd(); window != nullptr && window->windowHandle() != nullptr) {
        window->windowHandle()->startSystemMove();
      }
      return;
    default:
      return;
  }
}
