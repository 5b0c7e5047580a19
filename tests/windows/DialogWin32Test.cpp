// The main dialog and the About box on the class layer's Win32 backend, under a real window
// system (wine and a virtual display in the cross build): the template as the real controls show
// it, rows added by a drop, a batch with its status updates over stand-in converters (copies of
// this program, see DialogWin32Main.cpp), closing during a batch, the About box from the system
// menu, and the message box when the pipe cannot be made.
//
// Dialogs that run their own modal loop (the About box, message boxes) are driven from a thread
// timer, which every message loop of this thread dispatches.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "WinTestSupport.h"
#include "kernel/exe_path.h"
#include "kernel/ole_string.h"
#include "res/Templates.h"
#include "res/resource.h"
#include "tests/support/RecordingWriter.h"
#include "tests/support/StandInConverter.h"
#include "ui/AboutDlg.h"
#include "ui/RecMorphDlg.h"

using namespace std::chrono_literals;

namespace {

// Handles this thread's messages until done() holds; false when limit passed first.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

std::wstring TextOf(HWND hwnd) {
  wchar_t text[512] = {};
  ::GetWindowTextW(hwnd, text, 512);
  return text;
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t name[64] = {};
  ::GetClassNameW(hwnd, name, 64);
  return name;
}

// This thread's visible dialog-class window with the caption, or null.
HWND FindDialog(const std::wstring& caption) {
  struct Search {
    std::wstring caption;
    HWND found;
  } search{caption, nullptr};
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND hwnd, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        if (ClassOf(hwnd) == L"#32770" && TextOf(hwnd) == s->caption && ::IsWindowVisible(hwnd)) {
          s->found = hwnd;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Runs tick every 20 ms from a thread timer while it lives, in whatever message loop runs.
class CTicker {
 public:
  explicit CTicker(std::function<void()> tick) {
    Tick() = std::move(tick);
    m_id = ::SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
      if (Tick()) Tick()();
    });
  }
  ~CTicker() {
    ::KillTimer(nullptr, m_id);
    Tick() = nullptr;
  }

 private:
  static std::function<void()>& Tick() {
    static std::function<void()> tick;
    return tick;
  }
  UINT_PTR m_id;
};

// Where a control is, in its dialog's client coordinates.
RECT ClientRectOf(HWND control) {
  RECT r{};
  ::GetWindowRect(control, &r);
  ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The dialog manager converts a control's position and its size each on its own.
RECT DialogUnitsToPixels(HWND dialog, int x, int y, int cx, int cy) {
  RECT r{x, y, cx, cy};
  ::MapDialogRect(dialog, &r);
  return RECT{r.left, r.top, r.left + r.right, r.top + r.bottom};
}

std::string Describe(const RECT& r) {
  std::ostringstream s;
  s << r.left << "," << r.top << " " << r.right << "," << r.bottom;
  return s.str();
}

// Checks every control of a dialog made from t against the template: order, class, id, text,
// styles, and the rectangle the template's dialog units give through MapDialogRect.
void ExpectTemplateGeometry(const CDialog& dialog, const CDialogTemplate& t) {
  HWND hwnd = dialog.GetSafeHwnd();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(TextOf(hwnd), t.caption);
  RECT client{};
  ::GetClientRect(hwnd, &client);
  const RECT expectedClient = DialogUnitsToPixels(hwnd, 0, 0, t.cx, t.cy);
  EXPECT_EQ(Describe(client), Describe(expectedClient));
  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_STYLE));
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | DS_MODALFRAME),
            WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
  EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0u);
  const auto exStyle = static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
  EXPECT_EQ(exStyle & WS_EX_APPWINDOW, t.exStyle & WS_EX_APPWINDOW);

  // The template's font: its face and 9 points at the display's resolution.
  auto font = reinterpret_cast<HFONT>(::SendMessageW(hwnd, WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr);
  LOGFONTW logFont{};
  ::GetObjectW(font, sizeof logFont, &logFont);
  const std::wstring face = logFont.lfFaceName;
  EXPECT_TRUE(face == L"MS Shell Dlg" || face == L"MS Shell Dlg 2")
      << kernel::WideToNarrowLossy(face);
  HDC screen = ::GetDC(nullptr);
  EXPECT_EQ(logFont.lfHeight, -::MulDiv(t.pointSize, ::GetDeviceCaps(screen, LOGPIXELSY), 72));
  ::ReleaseDC(nullptr, screen);

  const auto& controls = dialog.GetControls();
  ASSERT_EQ(controls.size(), t.controls.size());
  const std::map<ControlKind, std::wstring> classes = {
      {ControlKind::PushButton, L"Button"}, {ControlKind::GroupBox, L"Button"},
      {ControlKind::ListBox, L"ListBox"},   {ControlKind::ListView, L"SysListView32"},
      {ControlKind::Edit, L"Edit"},         {ControlKind::StaticText, L"Static"},
      {ControlKind::StaticIcon, L"Static"}};
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const CControlTemplate& c = t.controls[i];
    HWND control = controls[i];
    SCOPED_TRACE("control " + std::to_string(i) + " id " + std::to_string(c.id));
    EXPECT_EQ(::GetParent(control), hwnd);
    EXPECT_EQ(_wcsicmp(ClassOf(control).c_str(), classes.at(c.kind).c_str()), 0)
        << kernel::WideToNarrowLossy(ClassOf(control));
    EXPECT_EQ(::GetDlgCtrlID(control) & 0xFFFF, c.id & 0xFFFF);
    // Lists and edits show what the dialog put there (the edits: the memory figures).
    if (!c.text.empty() && c.kind != ControlKind::StaticIcon) {
      EXPECT_EQ(TextOf(control), c.text);
    }
    // The dialog manager may draw a child's border as a sunken edge instead (WS_EX_CLIENTEDGE),
    // and a list box shows its scroll bars only while it needs them.
    DWORD shown = static_cast<DWORD>(::GetWindowLongPtrW(control, GWL_STYLE));
    if ((::GetWindowLongPtrW(control, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0) shown |= WS_BORDER;
    const DWORD wanted = (c.style | WS_CHILD | WS_VISIBLE) & ~(WS_VSCROLL | WS_HSCROLL);
    EXPECT_EQ(shown & wanted, wanted);
    const RECT expected = DialogUnitsToPixels(hwnd, c.x, c.y, c.cx, c.cy);
    EXPECT_EQ(Describe(ClientRectOf(control)), Describe(expected));
    // The class layer's own conversion gives the same rectangle.
    const CRect mine = MapDialogRect(dialog.GetBaseUnits(), c.x, c.y, c.cx, c.cy);
    EXPECT_EQ(Describe(RECT{mine.left, mine.top, mine.right, mine.bottom}), Describe(expected));
  }
}

// The dialog under test; tests may replace how the pipe is made.
class CTestDlg : public CRecMorphDlg {
 public:
  bool failPipe = false;

 protected:
  bool OpenConversionContext() override {
    return failPipe ? false : CRecMorphDlg::OpenConversionContext();
  }
};

class DialogWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(ToolDir());
    std::filesystem::create_directories(RecDir());
    // Stand-in converters (tests/support/StandInConverter.h) that append their process ids to
    // "pids": ClipRemuxer reports 10, 50 and 100 and writes its output, or for hang.tqv reports 30
    // and waits until it is ended; ffmpeg writes its output.
    for (const char* name : {"ClipRemuxer", "ffmpeg"}) {
      ASSERT_TRUE(testsupport::InstallStandIn(ToolDir(), name));
    }
    const std::string progress = "out @@[cv]+{name}>##<Progress:";
    ASSERT_TRUE(testsupport::WriteStandInScript(ToolDir(), "ClipRemuxer",
                                                "append-pid pids\n" + progress + "10\\r\\n\n" +
                                                    progress + "50\\r\\n\nwrite avi\n" + progress +
                                                    "100\\r\\n\n"));
    ASSERT_TRUE(
        testsupport::WriteStandInScript(ToolDir(), "ffmpeg", "append-pid pids\nwrite avi\n"));
    ASSERT_TRUE(testsupport::WriteStandInScript(
        ToolDir(), "hang.tqv", "append-pid pids\n" + progress + "30\\r\\n\nhang\n"));
    m_dlg = std::make_unique<CTestDlg>();
    m_dlg->SetToolFolder(ToolDir().wstring());
  }
  void TearDown() override { m_dlg.reset(); }

  void Open(bool failPipe = false) {
    m_dlg->failPipe = failPipe;
    ASSERT_TRUE(m_dlg->Create());
    ASSERT_NE(Hwnd(), nullptr);
  }
  HWND Hwnd() const { return m_dlg->GetSafeHwnd(); }
  HWND Item(int id) const { return ::GetDlgItem(Hwnd(), id); }

  std::filesystem::path ToolDir() const { return m_dir.Path() / L"tools"; }
  std::filesystem::path RecDir() const { return m_dir.Path() / L"录像 目录"; }

  std::wstring WriteRecording(const std::wstring& name, bool h265,
                              const std::filesystem::path& dir = {}) {
    const std::filesystem::path folder = dir.empty() ? RecDir() : dir;
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(testsupport::WriteRecording(
        folder / name, h265 ? testsupport::Codec::kH265 : testsupport::Codec::kH264));
    return (folder / name).wstring();
  }

  // The shell's DROPFILES header (its header file brings the OLE declarations along).
  struct DropHeader {
    DWORD pFiles;  // offset of the file list
    POINT pt;
    BOOL fNC;
    BOOL fWide;
  };

  // Drops the files on the control as the shell does: WM_DROPFILES with a DROPFILES block.
  static void Drop(HWND control, const std::vector<std::wstring>& paths) {
    std::wstring list;
    for (const std::wstring& p : paths) list += p + L'\0';
    list += L'\0';
    const std::size_t bytes = sizeof(DropHeader) + list.size() * sizeof(wchar_t);
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    auto* drop = static_cast<DropHeader*>(::GlobalLock(memory));
    drop->pFiles = sizeof(DropHeader);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DropHeader), list.data(),
                list.size() * sizeof(wchar_t));
    ::GlobalUnlock(memory);
    ::SendMessageW(control, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
  }

  // Every text set in column 1 of the file list, per row, in order (the list view's own
  // messages, seen through a subclass).
  void RecordStatuses() {
    ::SetWindowSubclass(
        Item(IDC_LIST_FILES),
        [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
           DWORD_PTR data) -> LRESULT {
          if (message == LVM_SETITEMTEXTW) {
            const auto* item = reinterpret_cast<const LVITEMW*>(lParam);
            if (item->iSubItem == 1 && item->pszText != nullptr) {
              (*reinterpret_cast<std::map<int, std::vector<std::wstring>>*>(
                  data))[static_cast<int>(wParam)]
                  .push_back(item->pszText);
            }
          }
          return ::DefSubclassProc(hwnd, message, wParam, lParam);
        },
        1, reinterpret_cast<DWORD_PTR>(&m_statuses));
  }

  bool ButtonsEnabled(bool enabled) const {
    for (int id : {IDC_BTN_SELECT, IDC_BTN_CONVERT, IDC_BTN_DELETE, IDC_BTN_CLEAR}) {
      if ((::IsWindowEnabled(Item(id)) != FALSE) != enabled) return false;
    }
    return true;
  }

  std::vector<DWORD> ConverterPids() const {
    std::vector<DWORD> pids;
    for (const std::string& line :
         wintest::Lines(testsupport::ReadFileBytes(ToolDir() / L"pids"))) {
      if (!line.empty()) pids.push_back(static_cast<DWORD>(std::stoul(line)));
    }
    return pids;
  }

  // The entries of the menu that a right click on row opens: text, enabled.
  std::vector<std::pair<std::wstring, bool>> RowMenuItems(int row) {
    HWND list = Item(IDC_LIST_FILES);
    RECT rect{};
    rect.left = LVIR_BOUNDS;
    ::SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&rect));
    POINT at{rect.left + 10, (rect.top + rect.bottom) / 2};
    ::ClientToScreen(list, &at);
    std::vector<std::pair<std::wstring, bool>> items;  // text, enabled
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    CTicker ticker([&] {
      HWND popup = ::FindWindowW(L"#32768", nullptr);
      auto menu = popup != nullptr && ::IsWindowVisible(popup)
                      ? reinterpret_cast<HMENU>(::SendMessageW(popup, MN_GETHMENU, 0, 0))
                      : nullptr;
      if (menu != nullptr && items.empty()) {
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
          wchar_t text[128] = {};
          ::GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
          const UINT state = ::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
          items.emplace_back(text, (state & (MF_GRAYED | MF_DISABLED)) == 0);
        }
      }
      if (menu != nullptr || std::chrono::steady_clock::now() > deadline) ::EndMenu();
    });
    ::SendMessageW(Hwnd(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list), MAKELPARAM(at.x, at.y));
    return items;
  }

  testsupport::TempFolder m_dir;
  std::unique_ptr<CTestDlg> m_dlg;
  std::map<int, std::vector<std::wstring>> m_statuses;
};

TEST_F(DialogWin32Test, TheRealControlsStandWhereTheTemplatesDialogUnitsPutThem) {
  Open();
  ExpectTemplateGeometry(*m_dlg, *FindDialogTemplate(IDD_RECMORPH_DIALOG));
  // The file list: report style with grid lines and full-row select, and its two columns.
  HWND list = Item(IDC_LIST_FILES);
  const auto ex = static_cast<DWORD>(::SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
  EXPECT_EQ(ex & (LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT),
            LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  EXPECT_EQ(m_dlg->FileList().GetColumnHeading(0), L"文件");
  EXPECT_EQ(m_dlg->FileList().GetColumnWidth(0), 380);
  EXPECT_EQ(m_dlg->FileList().GetColumnFormat(0), LVCFMT_LEFT);
  EXPECT_EQ(m_dlg->FileList().GetColumnHeading(1), L"完成情况");
  EXPECT_EQ(m_dlg->FileList().GetColumnWidth(1), 88);
  EXPECT_EQ(m_dlg->FileList().GetColumnFormat(1), LVCFMT_CENTER);

  CAboutDlg about(m_dlg.get());
  ASSERT_TRUE(about.Create());
  ExpectTemplateGeometry(about, *FindDialogTemplate(IDD_ABOUTBOX));
  about.DestroyWindow();
}

TEST_F(DialogWin32Test, DroppedFilesBecomeRowsOnceByName) {
  Open();
  const std::wstring a = WriteRecording(L"a.tqv", false);
  const std::wstring b = WriteRecording(L"片段 b.tqv", true);
  const std::wstring other = WriteRecording(L"A.TQV", false, m_dir.Path() / L"other");
  Drop(Item(IDC_LIST_FILES), {a, b, other});

  CListCtrl& rows = m_dlg->FileList();
  ASSERT_EQ(rows.GetItemCount(), 2);
  const std::wstring folder = RecDir().wstring() + L"\\";
  EXPECT_EQ(rows.GetItemText(0, 0), L"a.tqv");
  EXPECT_EQ(rows.GetItemText(1, 0), L"片段 b.tqv");
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(rows.GetItemText(row, 1), L"×");
    EXPECT_EQ(m_dlg->GetItemFolder(row), folder);
  }
  // Delete with no row selected removes the first; the name can come again.
  ::SendMessageW(Item(IDC_BTN_DELETE), BM_CLICK, 0, 0);
  ASSERT_EQ(rows.GetItemCount(), 1);
  Drop(Item(IDC_LIST_FILES), {other});
  ASSERT_EQ(rows.GetItemCount(), 2);
  EXPECT_EQ(rows.GetItemText(1, 0), L"A.TQV");
}

// The open dialog (GetOpenFileNameW, several files at once): the names typed into it, relative to
// the folder it shows, come back as rows, each once.
TEST_F(DialogWin32Test, TheOpenDialogAddsEveryPickedFileOnce) {
  Open();
  WriteRecording(L"a.tqv", false);
  WriteRecording(L"片段 b.tqv", true);
  WriteRecording(L"c.tqv", false);
  ASSERT_TRUE(::SetCurrentDirectoryW(RecDir().c_str()));
  int opened = 0;
  std::wstring typed;
  CTicker ticker([&] {
    HWND box = nullptr;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND hwnd, LPARAM data) -> BOOL {
          if (ClassOf(hwnd) == L"#32770" && ::IsWindowVisible(hwnd) &&
              ::GetDlgItem(hwnd, IDC_LIST_FILES) == nullptr) {
            *reinterpret_cast<HWND*>(data) = hwnd;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&box));
    if (box == nullptr) return;
    // The file name box: a combo box (cmb13) in the Explorer style, else an edit (edt1).
    HWND name = ::GetDlgItem(box, 0x47C);
    if (name == nullptr) name = ::GetDlgItem(box, 0x480);
    if (name == nullptr) return;
    ++opened;
    ::SetWindowTextW(name, typed.c_str());
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  const auto click = [&](const std::wstring& names) {
    typed = names;
    opened = 0;
    ::SendMessageW(Item(IDC_BTN_SELECT), BM_CLICK, 0, 0);
    EXPECT_EQ(opened, 1);
  };
  click(L"\"a.tqv\" \"片段 b.tqv\"");
  click(L"\"c.tqv\" \"A.tqv\"");
  ::SetCurrentDirectoryW(m_dir.Path().c_str());

  CListCtrl& rows = m_dlg->FileList();
  ASSERT_EQ(rows.GetItemCount(), 3);
  EXPECT_EQ(rows.GetItemText(0, 0), L"a.tqv");
  EXPECT_EQ(rows.GetItemText(1, 0), L"片段 b.tqv");
  EXPECT_EQ(rows.GetItemText(2, 0), L"c.tqv");
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(rows.GetItemText(row, 1), L"×");
    EXPECT_EQ(m_dlg->GetItemFolder(row), RecDir().wstring() + L"\\");
  }
}

// What the list view shows beyond text comes from the dialog: a row's info tip is its path, and a
// right click on a row opens the row's menu, its entries enabled as the row allows.
TEST_F(DialogWin32Test, ARowsTipAndMenuComeFromTheDialog) {
  Open();
  const std::wstring path = WriteRecording(L"a.tqv", false);
  ASSERT_TRUE(m_dlg->AddRecordingPath(path));
  HWND list = Item(IDC_LIST_FILES);
  EXPECT_NE(::SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_INFOTIP, 0);

  wchar_t tipText[1024] = {};
  NMLVGETINFOTIPW tip{};
  tip.hdr.hwndFrom = list;
  tip.hdr.idFrom = IDC_LIST_FILES;
  tip.hdr.code = LVN_GETINFOTIPW;
  tip.pszText = tipText;
  tip.cchTextMax = 1024;
  tip.iItem = 0;
  ::SendMessageW(Hwnd(), WM_NOTIFY, IDC_LIST_FILES, reinterpret_cast<LPARAM>(&tip));
  EXPECT_EQ(std::wstring(tipText), path);

  const std::vector<std::pair<std::wstring, bool>> items = RowMenuItems(0);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0], std::make_pair(std::wstring(L"打开所在文件夹"), true));
  EXPECT_EQ(items[1], std::make_pair(std::wstring(L"打开AVI文件"), false));  // no AVI yet
  EXPECT_EQ(items[3], std::make_pair(std::wstring(L"复制文件路径"), true));
  EXPECT_EQ(m_dlg->FileList().GetNextItem(-1, LVNI_SELECTED), 0);
}

// A row's AVI is offered once it exists, whatever the names: CJK characters and a folder deeper
// than the system's 260-character limit reach the file system whole.
TEST_F(DialogWin32Test, TheAviOfARowWithACjkNameOrALongPathIsOffered) {
  Open();
  std::filesystem::path deep = RecDir();
  for (wchar_t part : {L'a', L'b', L'c'}) deep /= std::wstring(90, part);
  const struct {
    std::filesystem::path folder;
    const wchar_t* recording;
    const wchar_t* avi;
  } cases[] = {{RecDir(), L"摄像机 一号.tqv", L"摄像机 一号.avi"},
               {deep, L"长路径.tqv", L"长路径.avi"}};
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testsupport::Utf8Of(c.folder / c.recording));
    const std::wstring path = WriteRecording(c.recording, false, c.folder);
    ASSERT_TRUE(m_dlg->AddRecordingPath(path));
    auto items = RowMenuItems(row);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[1], std::make_pair(std::wstring(L"打开AVI文件"), false));  // no AVI yet
    ASSERT_TRUE(testsupport::WriteFileBytes(c.folder / c.avi, "RIFF"));
    items = RowMenuItems(row);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[1], std::make_pair(std::wstring(L"打开AVI文件"), true));
    ++row;
  }
}

TEST_F(DialogWin32Test, ABatchShowsEveryStatusAndTheButtonsFollowIt) {
  Open();
  ASSERT_TRUE(m_dlg->AddRecordingPath(WriteRecording(L"clip01.tqv", false)));
  ASSERT_TRUE(m_dlg->AddRecordingPath(WriteRecording(L"录像02.tqv", true)));
  RecordStatuses();

  ::SendMessageW(Item(IDC_BTN_CONVERT), BM_CLICK, 0, 0);
  EXPECT_TRUE(ButtonsEnabled(false));
  ASSERT_TRUE(PumpUntil([&] { return !m_dlg->IsBatchRunning() && ButtonsEnabled(true); }));

  CListCtrl& rows = m_dlg->FileList();
  EXPECT_EQ(rows.GetItemText(0, 1), L"√");
  EXPECT_EQ(rows.GetItemText(1, 1), L"√");
  // The companion converter's progress reached the row before its end.
  const std::vector<std::wstring>& first = m_statuses[0];
  EXPECT_NE(std::find(first.begin(), first.end(), L"50"), first.end());
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.back(), L"√");
  EXPECT_EQ(rows.GetItemMark(0, 1), CListCtrl::CellMark::kSuccess);
  EXPECT_TRUE(std::filesystem::exists(RecDir() / L"clip01.avi"));
  EXPECT_TRUE(std::filesystem::exists(RecDir() / L"录像02.avi"));
  // The log's newest line stands on top.
  EXPECT_GT(m_dlg->LogList().GetCount(), 2);
}

TEST_F(DialogWin32Test, ClosingDuringABatchEndsTheConverterAndLeavesNoWindow) {
  Open();
  ASSERT_TRUE(m_dlg->AddRecordingPath(WriteRecording(L"hang.tqv", false)));
  ::SendMessageW(Item(IDC_BTN_CONVERT), BM_CLICK, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return m_dlg->FileList().GetItemText(0, 1) == L"30"; }));
  const std::vector<DWORD> pids = ConverterPids();
  ASSERT_EQ(pids.size(), 1u);
  HANDLE converter = ::OpenProcess(SYNCHRONIZE, FALSE, pids[0]);
  ASSERT_NE(converter, nullptr);

  // The close box, then the window's end.
  ::SendMessageW(Hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(m_dlg->GetResult(), IDCANCEL);
  m_dlg->DestroyWindow();
  EXPECT_EQ(m_dlg->GetSafeHwnd(), nullptr);
  EXPECT_FALSE(m_dlg->IsBatchRunning());
  EXPECT_EQ(::WaitForSingleObject(converter, 10000), WAIT_OBJECT_0);
  ::CloseHandle(converter);
  // Whatever the engine still posts now is dropped, not handled by a window that is gone.
  m_dlg->PostLogLine(SysAllocString(L"after"));
  EXPECT_EQ(m_dlg->LogList().GetCount(), 0);
}

TEST_F(DialogWin32Test, TheSystemMenusLastEntryOpensTheAboutBoxWhilePostsGoOn) {
  Open();
  HMENU menu = ::GetSystemMenu(Hwnd(), FALSE);
  ASSERT_NE(menu, nullptr);
  const int count = ::GetMenuItemCount(menu);
  ASSERT_GE(count, 2);
  EXPECT_EQ(::GetMenuState(menu, static_cast<UINT>(count - 2), MF_BYPOSITION) & MF_SEPARATOR,
            static_cast<UINT>(MF_SEPARATOR));
  EXPECT_EQ(::GetMenuItemID(menu, count - 1), static_cast<UINT>(IDM_ABOUTBOX));
  wchar_t text[64] = {};
  ::GetMenuStringW(menu, static_cast<UINT>(count - 1), text, 64, MF_BYPOSITION);
  EXPECT_STREQ(text, L"关于 RecMorph(&A)...");

  // While the About box is open: its texts, and a log line posted from another thread arrives.
  bool seen = false;
  bool logArrived = false;
  std::wstring version;
  std::wstring ok;
  std::thread poster;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  CTicker ticker([&] {
    HWND about = FindDialog(L"关于 RecMorph");
    if (about == nullptr) return;
    if (!seen) {
      seen = true;
      ok = TextOf(::GetDlgItem(about, IDOK));
      for (HWND c = ::GetWindow(about, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
        const std::wstring line = TextOf(c);
        if (line.find(L"3.1") != std::wstring::npos) version = line;
      }
      poster =
          std::thread([this] { m_dlg->PostLogLine(SysAllocString(L"while the box is open")); });
    }
    const int lines = m_dlg->LogList().GetCount();
    logArrived = lines > 0 && m_dlg->LogList().GetText(0) == L"while the box is open";
    if (logArrived || std::chrono::steady_clock::now() > deadline) {
      ::PostMessageW(about, WM_COMMAND, IDOK, 0);
    }
  });
  ::SendMessageW(Hwnd(), WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
  if (poster.joinable()) poster.join();
  EXPECT_TRUE(seen);
  EXPECT_EQ(version, L"RecMorph，3.1 版");
  EXPECT_EQ(ok, L"确定");
  EXPECT_TRUE(logArrived);
  EXPECT_EQ(FindDialog(L"关于 RecMorph"), nullptr);
  EXPECT_NE(m_dlg->GetSafeHwnd(), nullptr);
}

TEST_F(DialogWin32Test, APipeThatCannotBeMadeShowsOneErrorBoxAndNoFigures) {
  int boxes = 0;
  std::vector<std::wstring> texts;
  bool icon = false;
  HWND lastBox = nullptr;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  CTicker ticker([&] {
    HWND box = FindDialog(L"错误");
    if (box == nullptr) return;
    if (box != lastBox) {
      lastBox = box;
      ++boxes;
      for (HWND c = ::GetWindow(box, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
        if (_wcsicmp(ClassOf(c).c_str(), L"Static") != 0) continue;
        if ((::GetWindowLongPtrW(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
          icon = icon || ::SendMessageW(c, STM_GETICON, 0, 0) != 0;
        } else {
          texts.push_back(TextOf(c));
        }
      }
    }
    (void)deadline;
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  Open(true);
  EXPECT_EQ(boxes, 1);
  EXPECT_NE(std::find(texts.begin(), texts.end(), L"初始化信息管道信息失败."), texts.end());
  EXPECT_TRUE(icon);
  // No event, no memory refresh and no timer: the figures stay 0.
  for (int id : {IDC_EDIT_TOTAL_MEM, IDC_EDIT_AVAIL_MEM, IDC_EDIT_FREE_MEM}) {
    EXPECT_EQ(TextOf(Item(id)), L"0");
  }
  EXPECT_FALSE(::KillTimer(Hwnd(), 1));
}

}  // namespace
