/*
 * Implements the main dialog's core. It builds the dialog from the program's template and routes
 * window, button and engine messages through the message map. It keeps each list row paired with a
 * SysAllocString folder in its item data and an entry in m_index, which mirrors the list
 * index-for-index. As IConversionHost it turns engine calls into posted messages whose GUI-thread
 * handlers apply them to the list. OnInitDialog's order matters: the columns and list extras come
 * before the initial paths are added, and the memory timer starts only once the conversion context
 * has opened.
 */
#include "ui/RecMorphDlg.h"

#include <utility>

#include "classlayer/DataExchange.h"
#include "classlayer/DesktopOpener.h"
#include "classlayer/DropFiles.h"
#include "classlayer/Resources.h"
#include "conversion/FormatLocalTimestamp.h"
#include "filelist/ProcessLocale.h"
#include "filelist/RecordingPaths.h"
#include "kernel/file_kind.h"
#include "kernel/text_conv.h"
#include "res/Templates.h"
#include "res/resource.h"
#include "ui/AboutDlg.h"

namespace {

// Runs from the constructor's base initialiser, so resources are set up here first. The lookup's
// result is dereferenced directly, so IDD_RECMORPH_DIALOG must be among the program's templates.
const CDialogTemplate& MainTemplate() {
  InitProgramResources();
  return *FindDialogTemplate(IDD_RECMORPH_DIALOG);
}

// The length comes from SysStringLen, not the first null, so embedded nulls survive. A null BSTR,
// as a row with freed item data gives, becomes an empty string.
std::wstring TextOf(BSTR s) {
  return s != nullptr ? std::wstring(s, SysStringLen(s)) : L"";
}

// The batch buttons, in the order in which they are disabled and enabled.
constexpr int kBatchButtons[] = {IDC_BTN_SELECT, IDC_BTN_CONVERT, IDC_BTN_DELETE, IDC_BTN_CLEAR};

}  // namespace

// m_pOpener starts at the desktop opener, so the file-row menu works without SetDesktopOpener
// being called.
CRecMorphDlg::CRecMorphDlg(ConversionTiming timing, MemoryQuery memoryQuery)
    : CDialog(MainTemplate()),
      m_conversion(static_cast<IConversionHost&>(*this), std::move(timing)),
      m_memoryQuery(std::move(memoryQuery)),
      m_pOpener(&CDesktopOpener::Default()) {
  m_hIcon = LoadIconResource(IDR_MAINFRAME);
  SetProcessLocale();
}

CRecMorphDlg::~CRecMorphDlg() {
  // Here, not in the base: OnDestroy needs this object whole.
  DestroyWindow();
}

const CMessageMap* CRecMorphDlg::GetMessageMap() const {
  // A function-local static: it is built once, on first use, and shared by every dialog instance.
  static const CMessageMap map{
      CDialog::GetMessageMap(),
      {
          MapSysCommand(&CRecMorphDlg::OnSysCommand),
          MapVoid(WM_PAINT, &CRecMorphDlg::OnPaint),
          MapQuery(WM_QUERYDRAGICON, &CRecMorphDlg::OnQueryDragIcon),
          MapCommand(BN_CLICKED, IDC_BTN_SELECT, &CRecMorphDlg::OnBnClickedSelect),
          MapSize(&CRecMorphDlg::OnSize),
          MapCommand(BN_CLICKED, IDC_BTN_CONVERT, &CRecMorphDlg::OnBnClickedConvert),
          MapVoid(WM_DESTROY, &CRecMorphDlg::OnDestroy),
          MapMessage(WM_LOG_LINE, &CRecMorphDlg::OnLogLine),
          MapMessage(WM_ITEM_STATUS, &CRecMorphDlg::OnItemStatus),
          MapMessage(WM_BATCH_START, &CRecMorphDlg::OnBatchStart),
          MapMessage(WM_ROW_START, &CRecMorphDlg::OnRowStart),
          MapMessage(WM_ROW_FINAL, &CRecMorphDlg::OnRowFinal),
          MapMessage(WM_BATCH_END, &CRecMorphDlg::OnBatchEnd),
          MapMessage(WM_ROW_RECORD, &CRecMorphDlg::OnRowRecord),
          MapCommand(BN_CLICKED, IDC_BTN_DELETE, &CRecMorphDlg::OnBnClickedDelete),
          MapCommand(BN_CLICKED, IDC_BTN_CLEAR, &CRecMorphDlg::OnBnClickedClear),
          MapTimer(&CRecMorphDlg::OnTimer),
          MapCommand(LBN_DBLCLK, IDC_LIST_LOG, &CRecMorphDlg::OnLbnDblclkLog),
          MapMessage(WM_DROPFILES, &CRecMorphDlg::OnDropFiles),
      }};
  return &map;
}

void CRecMorphDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_LIST_FILES, m_listFiles);
  DDX_Control(pDX, IDC_LIST_LOG, m_listLog);
  // RefreshMemoryInfo's UpdateData(false) goes through this exchange to show the three memory
  // figures.
  DDX_Text(pDX, IDC_EDIT_TOTAL_MEM, m_nTotalMemMB);
  DDX_Text(pDX, IDC_EDIT_AVAIL_MEM, m_nAvailMemMB);
  DDX_Text(pDX, IDC_EDIT_FREE_MEM, m_nFreeMemPercent);
}

bool CRecMorphDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  if (CMenu* sysMenu = GetSystemMenu(false)) {
    const std::wstring about = LoadStringResource(IDS_ABOUTBOX);
    // The About entry is added only when its string resource loads; otherwise the system menu
    // stays as the platform built it.
    if (!about.empty()) {
      sysMenu->AppendMenu(MF_SEPARATOR);
      sysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
    }
  }
  SetIcon(m_hIcon, true);
  SetIcon(m_hIcon, false);

  m_listFiles.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  // The columns must exist before InitFileSelection adds the initial rows, which write column 1.
  m_listFiles.InsertColumn(0, L"文件", LVCFMT_LEFT, 380);
  m_listFiles.InsertColumn(1, L"完成情况", LVCFMT_CENTER, 88);
  InitListExtras();
  InitFileSelection();
  CloseOnStopSignals();  // SIGTERM and SIGHUP, where the program catches them, act as the close box

  // On failure the dialog stays open after the error box, but without the memory timer. A later 转码
  // press then finds the context closed and leaves the buttons on.
  if (!OpenConversionContext()) {
    MessageBox(L"初始化信息管道信息失败.", L"错误", MB_OK | MB_ICONERROR);
    return true;
  }
  RefreshMemoryInfo();
  // Timer 1 fires every 2000 ms. OnTimer refreshes the figures whatever the timer id.
  SetTimer(1, 2000);
  return true;
}

void CRecMorphDlg::LogNotAdded(const std::wstring& path, const std::wstring& why) {
  std::wstring line;
  FormatLocalTimestamp(line);
  // Inserted at index 0 because the log keeps its newest line on top.
  m_listLog.InsertString(0, line + L"文件[" + path + L"]" + why + L",未添加.");
}

bool CRecMorphDlg::AddRecordingPath(const std::wstring& fullPath) {
  std::wstring folder;
  std::wstring name;
  SplitPath(fullPath, &folder, &name);
  // A path ending in '/' gives an empty name and is refused without a log line.
  if (name.empty()) return false;
  if (m_index.ContainsName(name)) {
    LogNotAdded(fullPath, L"与列表中的文件同名");
    return false;
  }
  // A FIFO, a device or a folder is no recording; reading one could block the batch for ever.
  const auto narrow = kernel::WideToNarrow(fullPath);
  // A missing path, or one with no narrow form, counts as kMissing and is still added. Only kOther
  // and kFolder are refused.
  const kernel::FileKind kind = narrow ? kernel::KindOfPath(*narrow) : kernel::FileKind::kMissing;
  if (kind == kernel::FileKind::kOther || kind == kernel::FileKind::kFolder) {
    LogNotAdded(fullPath, L"不是普通文件");
    return false;
  }
  // The folder is allocated before the row is inserted, so a failed allocation leaves the list
  // untouched. A failed insert frees it again, so no row exists without its folder.
  BSTR folderString = SysAllocString(folder);
  if (folderString == nullptr) return false;
  const int row = m_listFiles.InsertItem(m_listFiles.GetItemCount(), name);
  if (row < 0) {
    SysFreeString(folderString);
    return false;
  }
  m_listFiles.SetItemText(row, 1, L"×");
  m_listFiles.SetItemData(row, reinterpret_cast<DWORD_PTR>(folderString));
  // Appended last, once the row exists whole, so m_index stays in step with m_listFiles.
  m_index.Append(name);
  return true;
}

void CRecMorphDlg::FreeRowData(int row) {
  BSTR folder = reinterpret_cast<BSTR>(m_listFiles.GetItemData(row));
  if (folder != nullptr) {
    // The item data is zeroed after the free, so a second call on the row frees nothing and
    // GetItemFolder gives empty.
    SysFreeString(folder);
    m_listFiles.SetItemData(row, 0);
  }
}

void CRecMorphDlg::ClearFileList() {
  const int n = m_listFiles.GetItemCount();
  // Folders are freed before DeleteAllItems, while the item data can still be read. m_index is
  // then cleared to keep the mirror.
  for (int i = 0; i < n; ++i) FreeRowData(i);
  m_listFiles.DeleteAllItems();
  m_index.Clear();
}

void CRecMorphDlg::RefreshMemoryInfo() {
  kernel::MemoryStatus status;
  if (!m_memoryQuery || !m_memoryQuery(status)) return;  // keep the figures shown before
  // Bytes become MiB by division by 2^20, truncated: 8,589,934,592 bytes shows 8192. memoryLoad is
  // capped at 100 so the unsigned subtraction cannot wrap: a load of 37 shows 63, a load of 120
  // shows 0.
  m_nTotalMemMB = status.totalPhys / (1ull << 20);
  m_nAvailMemMB = status.availPhys / (1ull << 20);
  m_nFreeMemPercent = 100u - (status.memoryLoad > 100u ? 100u : status.memoryLoad);
  UpdateData(false);
}

// --- IConversionHost ------------------------------------------------------------------------

std::vector<ConversionRow> CRecMorphDlg::BatchRows() {
  std::vector<ConversionRow> rows;
  const int n = m_listFiles.GetItemCount();
  rows.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    // Each entry holds the row index, name, folder and current status text; the engine works from
    // this snapshot, not the list.
    rows.push_back(
        {i, m_listFiles.GetItemText(i, 0), GetItemFolder(i), m_listFiles.GetItemText(i, 1)});
  }
  return rows;
}

std::wstring CRecMorphDlg::GetItemFolder(int row) {
  return TextOf(reinterpret_cast<BSTR>(m_listFiles.GetItemData(row)));
}

void CRecMorphDlg::EnableBatchButtons(bool enable) {
  for (int id : kBatchButtons) GetDlgItem(id).EnableWindow(enable);
}

void CRecMorphDlg::BeginRow(int row) {
  m_index.BeginRow(row);
}

void CRecMorphDlg::FinishRow(int row, const std::wstring& status) {
  m_listFiles.SetItemText(row, 1, status);
  // After this the index treats the row as final, so a later WM_ITEM_STATUS for it is refused by
  // AcceptsStatus and the final text stays.
  m_index.FinishRow(row);
}

void CRecMorphDlg::PostBatchStart() {
  PostMessage(WM_BATCH_START);
}

void CRecMorphDlg::PostRowStart(int row) {
  PostMessage(WM_ROW_START, static_cast<WPARAM>(row));
}

void CRecMorphDlg::PostRowFinal(int row, BSTR status) {
  // The BSTR pointer travels in lParam, and the lambda passed along releases that same string; the
  // other posting calls below follow the same pattern for their strings.
  PostMessage(WM_ROW_FINAL, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(status),
              [status] { SysFreeString(status); });
}

void CRecMorphDlg::PostBatchEnd() {
  PostMessage(WM_BATCH_END);
}

void CRecMorphDlg::PostLogLine(BSTR line) {
  PostMessage(WM_LOG_LINE, reinterpret_cast<WPARAM>(line), 0, [line] { SysFreeString(line); });
}

void CRecMorphDlg::PostItemStatus(BSTR name, BSTR status) {
  PostMessage(WM_ITEM_STATUS, reinterpret_cast<WPARAM>(name), reinterpret_cast<LPARAM>(status),
              [name, status] {
                SysFreeString(name);
                SysFreeString(status);
              });
}

// --- Handlers -------------------------------------------------------------------------------

void CRecMorphDlg::OnSysCommand(UINT nID, LPARAM lParam) {
  // The low four bits of a WM_SYSCOMMAND id are used by the system, so they are masked off before
  // comparing.
  if ((nID & 0xFFF0u) == IDM_ABOUTBOX) {
    // Modal over this dialog, which the platform makes the owner of a box without a parent.
    CAboutDlg dlgAbout(this);
    dlgAbout.DoModal();
    return;
  }
  CDialog::OnSysCommand(nID, lParam);
}

void CRecMorphDlg::OnPaint() {
  if (!IsIconic()) {
    CDialog::OnPaint();
    return;
  }
  // A minimised window shows its icon in the middle of its client area.
  constexpr int cxIcon = 32;
  constexpr int cyIcon = 32;
  const CRect client = GetClientRect();
  // The +1 rounds the half up: a client 100 pixels wide gives x = (100 - 32 + 1) / 2 = 34.
  const int x = (client.Width() - cxIcon + 1) / 2;
  const int y = (client.Height() - cyIcon + 1) / 2;
  DrawIcon(x, y, m_hIcon);
}

LRESULT CRecMorphDlg::OnQueryDragIcon() {
  return reinterpret_cast<LRESULT>(m_hIcon);
}

void CRecMorphDlg::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
}

void CRecMorphDlg::OnBnClickedConvert() {
  // One batch at a time: the buttons go off before the worker starts, and a click that finds a
  // batch running starts nothing and leaves them as they were. Without the pipe a batch only logs
  // that it cannot run, so the buttons stay on.
  bool wasEnabled[std::size(kBatchButtons)];
  for (std::size_t i = 0; i < std::size(kBatchButtons); ++i) {
    wasEnabled[i] = GetDlgItem(kBatchButtons[i]).IsWindowEnabled();
  }
  if (m_conversion.IsOpen()) EnableBatchButtons(false);
  if (!m_conversion.StartBatch(BatchRows())) {
    // Each button gets back its own earlier state rather than all being enabled, so a click during
    // a running batch does not turn them back on.
    for (std::size_t i = 0; i < std::size(kBatchButtons); ++i) {
      GetDlgItem(kBatchButtons[i]).EnableWindow(wasEnabled[i]);
    }
  }
}

void CRecMorphDlg::OnDestroy() {
  CDialog::OnDestroy();
  // The engine never waits for this thread, so this may wait for every engine thread: a running
  // probe stops, the running converter is ended (politely first), no further row starts.
  m_conversion.CloseContext();
  ClearFileList();
  // A batch cut short leaves no bar on the taskbar entry.
  m_taskbar.SetNoProgress();
  // Detached after the bar is cleared, so nothing drives the taskbar entry once the window is
  // gone.
  m_taskbar.Attach(nullptr);
}

LRESULT CRecMorphDlg::OnLogLine(WPARAM wParam, LPARAM) {
  BSTR line = reinterpret_cast<BSTR>(wParam);
  // The text is copied out before the free; from here the GUI thread owns the string.
  m_listLog.InsertString(0, TextOf(line));
  SysFreeString(line);
  return 0;
}

LRESULT CRecMorphDlg::OnItemStatus(WPARAM wParam, LPARAM lParam) {
  BSTR name = reinterpret_cast<BSTR>(wParam);
  BSTR status = reinterpret_cast<BSTR>(lParam);
  // The first row whose key matches, looked up through the index (the same answer as a scan);
  // a row that is final, or not the one being converted, keeps its status.
  const int row = m_index.FindStatusRow(TextOf(name));
  // A name matching no row gives -1 and is dropped, but both strings are still freed below.
  if (row >= 0 && m_index.AcceptsStatus(row)) {
    const std::wstring text = TextOf(status);
    m_listFiles.SetItemText(row, 1, text);
    TrackRowStatus(row, text);
  }
  SysFreeString(name);
  SysFreeString(status);
  return 0;
}

LRESULT CRecMorphDlg::OnBatchStart(WPARAM, LPARAM) {
  // The buttons are turned off again from the engine's own start message, and the tracker gets a
  // fresh snapshot of the rows.
  EnableBatchButtons(false);
  TrackBatchStart(BatchRows());
  // The report is of the last batch: this one from now on.
  m_batchRecords.clear();
  m_bBatchReported = true;
  return 0;
}

LRESULT CRecMorphDlg::OnRowStart(WPARAM wParam, LPARAM) {
  // Rows cannot change during a batch, so wParam still names the row the engine took from
  // BatchRows.
  BeginRow(static_cast<int>(wParam));
  TrackRowStart(static_cast<int>(wParam));
  return 0;
}

LRESULT CRecMorphDlg::OnRowFinal(WPARAM wParam, LPARAM lParam) {
  BSTR status = reinterpret_cast<BSTR>(lParam);
  const std::wstring text = TextOf(status);
  FinishRow(static_cast<int>(wParam), text);
  TrackRowFinal(static_cast<int>(wParam), text);
  SysFreeString(status);
  return 0;
}

LRESULT CRecMorphDlg::OnBatchEnd(WPARAM, LPARAM) {
  // The buttons come back on only with the engine's end message, not when the convert click
  // returns.
  EnableBatchButtons(true);
  TrackBatchEnd();
  return 0;
}

void CRecMorphDlg::OnBnClickedDelete() {
  int row = m_listFiles.GetNextItem(-1, LVNI_SELECTED);
  // With nothing selected, the first row is deleted: with rows 0–2 and no selection, row 0 goes.
  // An empty list does nothing.
  if (row < 0) {
    if (m_listFiles.GetItemCount() == 0) return;
    row = 0;
  }
  FreeRowData(row);
  m_listFiles.DeleteItem(row);
  // The folder was freed before DeleteItem, while the item data could still be read. Remove keeps
  // the index mirror in step.
  m_index.Remove(row);
}

void CRecMorphDlg::OnBnClickedClear() {
  ClearFileList();
}

void CRecMorphDlg::OnTimer(UINT_PTR nIDEvent) {
  RefreshMemoryInfo();
  CDialog::OnTimer(nIDEvent);
}

void CRecMorphDlg::InitListExtras() {
  // Column 1 draws progress values as bars. The handlers capture this and go to members of this
  // dialog. The taskbar is attached to the now-existing window handle and detached in OnDestroy.
  m_listFiles.SetColumnProgressBars(1, true);
  m_listFiles.SetInfoTipHandler([this](int row) { return FileRowToolTip(row); });
  m_listFiles.SetContextMenuHandler(
      [this](int row, int x, int y) { OnFileListContextMenu(row, x, y); });
  m_listLog.SetToolTipHandler([this](int line) { return LogLineToolTip(line); });
  m_listLog.SetContextMenuHandler([this](int line, int x, int y) { OnLogContextMenu(line, x, y); });
  m_taskbar.Attach(GetSafeHwnd());
}

void CRecMorphDlg::OnLbnDblclkLog() {
  const int i = m_listLog.GetCurSel();
  // LB_ERR means no line is selected, so nothing is shown.
  if (i == LB_ERR) return;
  MessageBox(m_listLog.GetText(i), L"提示", MB_OK);
}
