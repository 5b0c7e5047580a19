/*
 * Lets a dialog control take files dragged onto it. DragAcceptFiles puts a CDropFilter on the
 * control, or on a scrolling control's viewport. The filter accepts a drag only if it carries at
 * least one local file and the optional accept callback agrees. On drop, the filter gathers the
 * local paths into a CDropFiles and sends WM_DROPFILES to the dialog, with a pointer to it as
 * wParam. That CDropFiles is a local of the Drop branch, so handlers read it through DragQueryFile
 * during the send, and DragFinish has nothing to free.
 */
#include "classlayer/DropFiles.h"

#include <QAbstractScrollArea>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <vector>

#include "classlayer/Dialog.h"
#include "classlayer/Wnd.h"

// The files of one drop: full paths, in the order the drag carried them.
struct CDropFiles {
  std::vector<std::wstring> paths;
};

namespace {

// Takes the drag-and-drop events of one control (of its viewport, for a scrolling control) before
// the control sees them. Owned by the widget it watches.
class CDropFilter : public QObject {
 public:
  CDropFilter(QObject* parent, CDialog& dialog, std::function<bool()> accept)
      : QObject(parent), m_dialog(dialog), m_accept(std::move(accept)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    switch (e->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        // In Qt a drag-enter event is also a drag-move event, so one cast serves both cases.
        auto* drag = static_cast<QDragMoveEvent*>(e);
        if (Welcome(drag->mimeData())) {
          drag->setDropAction(Qt::CopyAction);
          drag->accept();
        } else {
          drag->ignore();
        }
        // Both answers return true, so the control itself never handles the drag.
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(e);
        if (!Welcome(drop->mimeData())) {
          drop->ignore();
          return true;
        }
        CDropFiles files;
        for (const QUrl& url : drop->mimeData()->urls()) {
          // Non-local URLs are skipped, so there can be fewer paths than URLs; Welcome has already
          // ensured there is at least one.
          if (url.isLocalFile()) files.paths.push_back(url.toLocalFile().toStdWString());
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // The pointer is only valid until this branch returns and files goes out of scope.
        m_dialog.SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(&files), 0);
        return true;
      }
      default:
        return QObject::eventFilter(watched, e);
    }
  }

 private:
  bool Welcome(const QMimeData* data) const {
    if (data == nullptr || !data->hasUrls()) return false;
    bool anyLocal = false;
    for (const QUrl& url : data->urls()) anyLocal = anyLocal || url.isLocalFile();
    // With no callback, every drag that has a local file is welcome; a callback is asked again on
    // each enter, move and drop.
    return anyLocal && (!m_accept || m_accept());
  }

  CDialog& m_dialog;
  std::function<bool()> m_accept;
};

// The widget that receives a control's drag events: a scrolling control's viewport.
QWidget* DropTarget(QWidget* control) {
  if (auto* area = qobject_cast<QAbstractScrollArea*>(control)) return area->viewport();
  return control;
}

}  // namespace

void DragAcceptFiles(CDialog& dialog, CWnd& control, bool enable, std::function<bool()> accept) {
  QWidget* widget = control.GetSafeHwnd();
  if (widget == nullptr) return;
  QWidget* target = DropTarget(widget);
  // Earlier filters are removed first, so that repeated calls replace the accept callback or
  // disable the drop instead of leaving stale filters.
  for (CDropFilter* old : target->findChildren<CDropFilter*>(Qt::FindDirectChildrenOnly)) {
    target->removeEventFilter(old);
    delete old;
  }
  // Qt delivers drag events only to widgets that accept drops; for a scroll area that is the
  // viewport, so both flags are set.
  widget->setAcceptDrops(enable);
  target->setAcceptDrops(enable);
  if (enable) target->installEventFilter(new CDropFilter(target, dialog, std::move(accept)));
}

UINT DragQueryFile(HDROP drop, UINT index, std::wstring* path) {
  if (drop == nullptr) return 0;
  // An index of 0xFFFFFFFF asks for the count, for example 3 for a drop of three files.
  if (index == 0xFFFFFFFFu) return static_cast<UINT>(drop->paths.size());
  if (index >= drop->paths.size()) return 0;
  if (path != nullptr) *path = drop->paths[index];
  // Answers the path's length in wide characters, with path allowed to be null to ask only for it;
  // for example L"/tmp/a.txt" gives 10.
  return static_cast<UINT>(drop->paths[index].size());
}

void DragFinish(HDROP) {}
