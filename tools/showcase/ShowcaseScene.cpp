/*
 * Builds the showcase scene: eight made-up recordings are written into a fresh temporary folder
 * and listed in the dialog, then a scripted batch is posted through the dialog's own post methods.
 * Each post is a row start, a final mark, a progress status or a log line that starts with the
 * local timestamp. PostBatch addresses rows by the indices 0 to 7, in the order that ListIn added
 * them. The constructor makes the folder and the destructor removes it with everything in it.
 */
#include "tools/showcase/ShowcaseScene.h"

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "conversion/FormatLocalTimestamp.h"
#include "kernel/ole_string.h"
#include "kernel/text_conv.h"
#include "ui/RecMorphDlg.h"

namespace {

const std::vector<std::wstring>& Names() {
  static const std::vector<std::wstring> names{
      L"192.168.1.64_01.tqv",
      L"门口摄像头_20171110.tqv",
      L"cam02.part1.tqv",
      L"仓库北门_夜间录像_第二段_2017年11月10日_22时至次日6时_超长文件名.tqv",
      L"大厅_01.tqv",
      L"大厅_02.tqv",
      L"停车场_东.tqv",
      L"停车场_西.tqv"};
  return names;
}

BSTR Str(const std::wstring& text) {
  return SysAllocString(text);
}

void Log(CRecMorphDlg& dlg, const std::wstring& message) {
  std::wstring line;
  // The timestamp is written into line first and the message is appended after it.
  FormatLocalTimestamp(line);
  dlg.PostLogLine(Str(line + message));
}

// The row's name without ".tqv", as the log names it.
std::wstring Base(int row) {
  const std::wstring& name = Names()[static_cast<std::size_t>(row)];
  // Every name ends in ".tqv", so the last four characters are dropped; for example
  // "cam02.part1.tqv" becomes "cam02.part1".
  return name.substr(0, name.size() - 4);
}

void Finish(CRecMorphDlg& dlg, int row, const wchar_t* status) {
  // The start is posted before the final mark, so the row goes through its running state as in a
  // real batch.
  dlg.PostRowStart(row);
  dlg.PostRowFinal(row, Str(status));
}

}  // namespace

bool ShowcaseMemory(kernel::MemoryStatus& status) {
  // 16ull << 30 is 17179869184 bytes, or 16 GiB; 9ull << 30 is 9 GiB free; 44 is the percentage in
  // use.
  status = {16ull << 30, 9ull << 30, 44};
  return true;
}

CShowcaseRecordings::CShowcaseRecordings() {
  // The steady clock's tick count gives each run a folder name of its own.
  const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
  m_folder = std::filesystem::temp_directory_path() / ("rm_showcase_" + std::to_string(tick));
  std::filesystem::create_directories(m_folder);
}

CShowcaseRecordings::~CShowcaseRecordings() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(m_folder, ec);
}

void CShowcaseRecordings::ListIn(CRecMorphDlg& dlg) const {
  for (std::size_t i = 0; i < Names().size(); ++i) {
    // Names go to and from the file system library as UTF-8: its own narrow form is the locale's
    // on some platforms.
    const std::string name = kernel::WideToNarrowLossy(Names()[i]);
    const std::filesystem::path path = m_folder / std::u8string(name.begin(), name.end());
    // Row i gets 1000 × (i + 1) bytes, from 1000 for row 0 to 8000 for row 7, so the batch's
    // size-weighted progress differs per row.
    std::ofstream(path, std::ios::binary) << std::string(1000 * (i + 1), 'x');
    const std::u8string text = path.u8string();
    dlg.AddRecordingPath(kernel::NarrowToWide(std::string(text.begin(), text.end())));
  }
}

void CShowcaseRecordings::PostBatch(CRecMorphDlg& dlg, bool ended) const {
  dlg.PostBatchStart();
  Log(dlg, L"转码服务启动...");
  Log(dlg, L"转码任务[" + Base(0) + L"]开始...");
  Finish(dlg, 0, L"√");
  Log(dlg, L"转码任务[" + Base(0) + L"]结束.");
  Log(dlg, L"转码任务[" + Base(1) + L"]开始...");
  Finish(dlg, 1, L"×");
  Log(dlg, L"转码任务[" + Base(1) + L"]失败(退出码1).");
  Log(dlg, L"转码任务[" + Base(1) + L"]结束.");
  dlg.PostRowStart(2);
  Log(dlg, L"转码任务[" + Base(2) + L"]开始...");
  dlg.PostItemStatus(Str(Base(2)), Str(L"57"));
  // Without ended, the scene stops with row 2 at 57 and no batch end posted.
  if (!ended) return;
  dlg.PostRowFinal(2, Str(L"√"));
  Log(dlg, L"转码任务[" + Base(2) + L"]结束.");
  for (int row = 3; row < static_cast<int>(Names().size()); ++row) {
    Log(dlg, L"转码任务[" + Base(row) + L"]开始...");
    // Row 5, the sixth, is the only failure in this loop and gets an extra failure log line.
    Finish(dlg, row, row == 5 ? L"×" : L"√");
    if (row == 5) Log(dlg, L"转码任务[" + Base(row) + L"]失败(退出码1).");
    Log(dlg, L"转码任务[" + Base(row) + L"]结束.");
  }
  Log(dlg, L"转码服务结束...");
  dlg.PostBatchEnd();
}
