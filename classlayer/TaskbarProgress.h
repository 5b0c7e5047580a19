// CTaskbarProgress: the window's entry on the taskbar or dock, which can show a progress bar and
// ask for the operator's attention (the platform's ITaskbarList3 SetProgressState and
// SetProgressValue, and FlashWindowEx with FLASHW_TIMERNOFG).
//
// What the entry should show is a TaskbarState; every change of it goes to a sink. The default
// sink is the desktop's own interface: on Linux the LauncherEntry signal that docks and taskbars
// listen to (qt/LauncherEntry.h), on behalf of the program's desktop entry; on Windows the
// taskbar button's ITaskbarList3. Tests put a recorder in
// its place. A state is sent only when it differs from the last one sent (at first: no bar, no
// request, which is what the entry shows before anything is sent); the progress is kept to
// a thousandth, so a flood of small steps sends at most a thousand states.
//
// GUI thread only. The object may outlive its window; it then sends nothing more.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "classlayer/WindowTypes.h"

class CTaskbarWindow;

struct TaskbarState {
  bool progressVisible = false;
  double progress = 0.0;  // 0 to 1, meaningful while progressVisible
  bool urgent = false;    // the entry asks for attention
  bool operator==(const TaskbarState& o) const {
    return progressVisible == o.progressVisible && progress == o.progress && urgent == o.urgent;
  }
};

class CTaskbarProgress {
 public:
  using Sink = std::function<void(const TaskbarState& state)>;

  // sink: where states go; empty for the desktop's own interface.
  explicit CTaskbarProgress(Sink sink = {});
  ~CTaskbarProgress();
  CTaskbarProgress(const CTaskbarProgress&) = delete;
  CTaskbarProgress& operator=(const CTaskbarProgress&) = delete;

  // Replaces the sink (empty: the desktop's own interface).
  void SetSink(Sink sink);

  // The window whose entry this is (a dialog's GetSafeHwnd()); null detaches.
  void Attach(HWND window);

  // Shows a progress bar at completed / total (total 0 shows an empty bar).
  void SetProgressValue(std::uint64_t completed, std::uint64_t total);
  // Hides the progress bar.
  void SetNoProgress();
  // When the window is not the active one: asks for attention (the entry is marked urgent and
  // the window manager is asked to flash it) until the window is next activated; answers true.
  // When it is active, nothing happens and the answer is false.
  bool RequestAttention();

  const TaskbarState& State() const { return m_state; }

 private:
  friend class CTaskbarWindow;
  void Publish(TaskbarState next);
  void OnWindowActivated();
  // The backend's: the sink that sends states to the desktop's own interface; the request to
  // flash the window, made when there is a window and it is not the active one (answers whether
  // it was made); the hold on a window that watches its activation, and its end.
  Sink DesktopSink();
  bool FlashInactiveWindow();
  CTaskbarWindow* WatchWindow(HWND window);
  struct WindowDeleter {
    void operator()(CTaskbarWindow* watch) const;
  };

  Sink m_sink;
  std::unique_ptr<CTaskbarWindow, WindowDeleter> m_pWindow;  // null while detached
  TaskbarState m_state;                                      // the last state sent
};
