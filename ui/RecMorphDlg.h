// CRecMorphDlg: the program's main window, the dialog IDD_RECMORPH_DIALOG. It lists the
// recordings with a status per row, starts a batch with 转码, shows the log (newest line on top)
// and the machine's memory figures, and is the conversion engine's host.
//
// Rows: column 0 the file name, column 1 the status, item data a BSTR with the folder (ending in
// '/') that the row owns. Rows enter only through AddRecordingPath and leave only through
// OnBnClickedDelete and ClearFileList, which release the folder string.
//
// Threads: every handler runs on the GUI thread. The dialog holds the conversion engine
// (m_conversion) and is its IConversionHost: at a press of 转码 it hands the engine a snapshot of
// the rows, and from then on the engine's threads only post messages (WM_LOG_LINE,
// WM_ITEM_STATUS and the four batch messages below); they never wait for the GUI thread. So
// OnDestroy may stop the batch and join every engine thread (CloseContext) before it empties the
// list, and no engine thread touches the dialog after its teardown.
//
// Rows cannot change while a batch runs: the four buttons are off and drops are refused.
//
// Beyond the template: the status cell draws a progress value as a bar and marks a finished row's
// success or failure (its text stays the status text); a row's tooltip gives its full path (and
// its AVI's once converted) and its context menu leads to the folder, the AVI and the path
// (FileRowActions.cpp); a log line's tooltip gives it whole and the log's context menu copies a
// line or saves the log (LogActions.cpp); the window's taskbar entry follows the batch
// (BatchTaskbar.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "classlayer/Dialog.h"
#include "classlayer/ListBox.h"
#include "classlayer/ListCtrl.h"
#include "classlayer/TaskbarProgress.h"
#include "conversion/ConversionContext.h"
#include "conversion/ConversionHost.h"
#include "filelist/BatchProgress.h"
#include "filelist/FileRowIndex.h"
#include "kernel/memory_status.h"
#include "ui/ContextMenu.h"

class CDesktopOpener;

// The two private messages by which the engine's threads report to the dialog.
constexpr UINT WM_LOG_LINE = 2025;     // wParam: BSTR line
constexpr UINT WM_ITEM_STATUS = 2026;  // wParam: BSTR base name, lParam: BSTR status
// The batch's own messages, by which the buttons and the final statuses follow the engine.
constexpr UINT WM_BATCH_START = 2027;  // no payload
constexpr UINT WM_ROW_START = 2028;    // wParam: the row
constexpr UINT WM_ROW_FINAL = 2029;    // wParam: the row, lParam: BSTR status
constexpr UINT WM_BATCH_END = 2030;    // no payload
// The record of a row for the batch report.
constexpr UINT WM_ROW_RECORD = 2031;  // wParam: BatchReportRow*, owned by the message

class CRecMorphDlg : public CDialog, public IConversionHost {
 public:
  // Reads the memory figures; false when they cannot be read.
  using MemoryQuery = std::function<bool(kernel::MemoryStatus& status)>;

  // Sets the process locale (ProcessLocale.h) and loads the icon. timing and memoryQuery are
  // injected by tests; the defaults are the real clock and /proc/meminfo.
  explicit CRecMorphDlg(ConversionTiming timing = ConversionTiming::Real(),
                        MemoryQuery memoryQuery = &kernel::GetMemoryStatus);
  ~CRecMorphDlg() override;

  // Appends a row for the recording at fullPath (an absolute path): column 0 its file name,
  // column 1 "×", item data its folder with the trailing '/'. Answers false, adding nothing, when
  // a row already bears that file name (compared without regard to case; the log list says so:
  // "文件[<path>]与列表中的文件同名,未添加."), when the path ends in '/', when the folder string
  // cannot be allocated, or when the path names a FIFO, a device or a folder (the log list says
  // so: "文件[<path>]不是普通文件,未添加."). GUI thread.
  bool AddRecordingPath(const std::wstring& fullPath);
  // Puts "文件[<path>]<why>,未添加." at the top of the log list, after the local time. GUI thread.
  void LogNotAdded(const std::wstring& path, const std::wstring& why);

  // Paths to list once the window is up (the files named on the command line): OnInitDialog adds
  // each through AddRecordingPath. Call before DoModal. GUI thread.
  void SetInitialPaths(std::vector<std::wstring> paths);

  // Releases every row's folder string and deletes every row.
  void ClearFileList();
  // Reads the memory status and shows total MB, available MB and free percent; a failed read
  // keeps the figures shown before.
  void RefreshMemoryInfo();

  // For tests and the file selection: the controls.
  CListCtrl& FileList() { return m_listFiles; }
  CListBox& LogList() { return m_listLog; }
  std::uint64_t TotalMemMB() const { return m_nTotalMemMB; }
  std::uint64_t AvailMemMB() const { return m_nAvailMemMB; }
  std::uint64_t FreeMemPercent() const { return m_nFreeMemPercent; }

  // The codec probe, under the dialog's name (CProbeTarget::IsTqvH265).
  static bool IsTqvH265(CProbeTarget* dialog, const std::wstring& path,
                        bool* sideFileWritten = nullptr) {
    return CProbeTarget::IsTqvH265(dialog, path, sideFileWritten);
  }

  // The engine, for tests and the file selection. GUI thread.
  CConversionContext& Conversion() { return m_conversion; }
  bool IsBatchRunning() const { return m_conversion.IsBatchRunning(); }
  void SetToolFolder(const std::wstring& folder) { m_conversion.SetToolFolder(folder); }

  // The rows as the engine takes them at batch start. GUI thread.
  std::vector<ConversionRow> BatchRows();
  // A row's folder (its item data); empty when it has none. GUI thread.
  std::wstring GetItemFolder(int row);
  // Disables (false) or enables (true) the select, convert, delete and clear buttons, in that
  // order.
  void EnableBatchButtons(bool enable);
  // The batch starts converting row / has finished it with its final status. GUI thread.
  void BeginRow(int row);
  void FinishRow(int row, const std::wstring& status);

  // --- The ways from a row to its files (FileRowActions.cpp). GUI thread. ---
  // Where folders and AVI files are opened: the desktop (the default, also for null) or, in
  // tests, a recorder. The dialog does not own it.
  void SetDesktopOpener(CDesktopOpener* opener);
  // The row's recording (its folder and file name) and the AVI the batch writes for it.
  std::wstring RecordingPathOf(int row);
  std::wstring AviPathOf(int row);
  // Whether the row's AVI can be opened: it exists, and the batch is not converting the row.
  bool AviReady(int row);
  // A row's tooltip: the recording's full path, and on a second line the AVI's once the row shows
  // "√"; empty for a row that does not exist.
  std::wstring FileRowToolTip(int row);
  // The row's context menu: 打开所在文件夹, 打开AVI文件 (only while AviReady), 复制文件路径.
  std::vector<ContextMenuEntry> FileRowMenu(int row);
  // A right click on the file list: row's menu, or below the rows the window's menu.
  void OnFileListContextMenu(int row, int screenX, int screenY);

  // --- The log beyond the window (LogActions.cpp). GUI thread. ---
  // A log line's tooltip: the whole line.
  std::wstring LogLineToolTip(int line);
  // The log's context menu, every entry built here in order: 复制 (the line under the pointer),
  // 保存日志... (the whole log), 保存批处理报告... (once a batch has started).
  std::vector<ContextMenuEntry> LogMenu(int line);
  void OnLogContextMenu(int line, int screenX, int screenY);
  // The log's lines, oldest first (the list shows the newest on top).
  std::vector<std::wstring> LogLinesOldestFirst();
  // Asks for a file in a save dialog and writes the log there as UTF-8 text, oldest line first;
  // a file that cannot be written gives the error box "保存日志失败.".
  void SaveLog();

  // The window's taskbar entry (BatchTaskbar.cpp); tests give it a recorder as its sink.
  CTaskbarProgress& Taskbar() { return m_taskbar; }

  // --- The last batch's report (BatchReportActions.cpp). GUI thread. ---
  // The records of the last batch, one per row, as far as they have arrived.
  const std::vector<BatchReportRow>& BatchRecords() const { return m_batchRecords; }
  // Writes the last batch's report to path (CSV or JSON by its extension). False with *error
  // (naming the path) when there is no batch to report yet or the file could not be written.
  bool SaveBatchReport(const std::wstring& path, std::string* error);
  // The log list's context menu entry "保存批处理报告...": asks for a file in a save dialog
  // and saves the report there; a failure shows an error box that names the file.
  void OnSaveBatchReport();

  // IConversionHost: any engine thread; each call posts one of the dialog's messages.
  void PostBatchStart() override;
  void PostRowStart(int row) override;
  void PostRowFinal(int row, BSTR status) override;
  void PostBatchEnd() override;
  void PostLogLine(BSTR line) override;
  void PostItemStatus(BSTR name, BSTR status) override;
  void PostRowRecord(BatchReportRow record) override;

  // Message handlers, public so that tests can drive them as the message map does.
  void OnSysCommand(UINT nID, LPARAM lParam);
  void OnPaint();
  LRESULT OnQueryDragIcon();
  void OnBnClickedSelect();
  void OnSize(UINT type, int cx, int cy);
  void OnBnClickedConvert();
  void OnDestroy();
  LRESULT OnLogLine(WPARAM wParam, LPARAM lParam);
  LRESULT OnItemStatus(WPARAM wParam, LPARAM lParam);
  LRESULT OnBatchStart(WPARAM wParam, LPARAM lParam);
  LRESULT OnRowStart(WPARAM wParam, LPARAM lParam);
  LRESULT OnRowFinal(WPARAM wParam, LPARAM lParam);
  LRESULT OnBatchEnd(WPARAM wParam, LPARAM lParam);
  LRESULT OnRowRecord(WPARAM wParam, LPARAM lParam);
  void OnBnClickedDelete();
  void OnBnClickedClear();
  void OnTimer(UINT_PTR nIDEvent);
  void OnLbnDblclkLog();
  // WM_DROPFILES from the file list (FileSelection.cpp).
  LRESULT OnDropFiles(WPARAM wParam, LPARAM lParam);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  bool OnInitDialog() override;
  const CMessageMap* GetMessageMap() const override;
  // Dialog start's step that creates the pipe and the done event (CConversionContext::OpenContext);
  // tests replace it to take the failure path.
  virtual bool OpenConversionContext() { return m_conversion.OpenContext(); }

 private:
  // Releases the folder string of row (its item data).
  void FreeRowData(int row);
  // OnInitDialog's part for the file selection: drops on the file list, the initial paths.
  void InitFileSelection();
  // Whether files dropped on the list are taken now: not while a batch runs.
  bool AcceptsDrops();
  // OnInitDialog's part for what the lists show beyond text: bars, marks, tooltips, menus.
  void InitListExtras();
  // The batch's marks and taskbar progress follow the batch's messages (BatchTaskbar.cpp).
  void TrackBatchStart(const std::vector<ConversionRow>& rows);
  void TrackRowStart(int row);
  void TrackRowStatus(int row, const std::wstring& status);
  void TrackRowFinal(int row, const std::wstring& status);
  void TrackBatchEnd();
  void ShowBatchProgress();

  HICON m_hIcon = nullptr;  // shared, see LoadIconResource
  CListCtrl m_listFiles;
  CListBox m_listLog;
  // The conversion context (m_hDoneEvent, the pipe, the monitor threads, m_bStopMonitors,
  // m_strCurrentName) and the engine that uses it.
  CConversionContext m_conversion;
  std::uint64_t m_nTotalMemMB = 0;
  std::uint64_t m_nAvailMemMB = 0;
  std::uint64_t m_nFreeMemPercent = 0;

  MemoryQuery m_memoryQuery;
  CFileRowIndex m_index;                     // mirrors the rows of m_listFiles; GUI thread only
  std::vector<std::wstring> m_initialPaths;  // until OnInitDialog lists them; GUI thread only
  CDesktopOpener* m_pOpener;                 // not owned; GUI thread only
  CTaskbarProgress m_taskbar;                // GUI thread only
  CBatchProgress m_batchProgress;            // GUI thread only

  std::vector<BatchReportRow> m_batchRecords;  // the last batch's records; GUI thread only
  bool m_bBatchReported = false;               // a batch has started since the window opened
};
