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
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QIcon>

#include "classlayer/Dialog.h"
#include "classlayer/ListBox.h"
#include "classlayer/ListCtrl.h"
#include "conversion/ConversionContext.h"
#include "conversion/ConversionHost.h"
#include "kernel/memory_status.h"
#include "ui/FileRowIndex.h"

// The two private messages by which the engine's threads report to the dialog.
constexpr UINT WM_LOG_LINE = 2025;     // wParam: BSTR line
constexpr UINT WM_ITEM_STATUS = 2026;  // wParam: BSTR base name, lParam: BSTR status
// The batch's own messages, by which the buttons and the final statuses follow the engine.
constexpr UINT WM_BATCH_START = 2027;  // no payload
constexpr UINT WM_ROW_START = 2028;    // wParam: the row
constexpr UINT WM_ROW_FINAL = 2029;    // wParam: the row, lParam: BSTR status
constexpr UINT WM_BATCH_END = 2030;    // no payload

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
  // a row already bears that file name (compared without regard to case), when the path ends in
  // '/', when the folder string cannot be allocated, or when the path names a FIFO, a device or a
  // folder (then the log list says so: "文件[<path>]不是普通文件,未添加."). GUI thread.
  bool AddRecordingPath(const std::wstring& fullPath);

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

  // IConversionHost: any engine thread; each call posts one of the dialog's messages.
  void PostBatchStart() override;
  void PostRowStart(int row) override;
  void PostRowFinal(int row, BSTR status) override;
  void PostBatchEnd() override;
  void PostLogLine(BSTR line) override;
  void PostItemStatus(BSTR name, BSTR status) override;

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

  QIcon m_hIcon;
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
};
