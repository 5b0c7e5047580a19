#include "app/BatchHost.h"

#include <chrono>
#include <memory>
#include <utility>

#include "filelist/RecordingPaths.h"
#include "kernel/text_conv.h"

namespace {

std::wstring TextOf(BSTR s) {
  return s != nullptr ? std::wstring(s, SysStringLen(s)) : L"";
}

// A payload string owned by a task, freed whether the task runs or is discarded.
std::shared_ptr<wchar_t> Own(BSTR s) {
  return std::shared_ptr<wchar_t>(s, &SysFreeString);
}

}  // namespace

CBatchHost::CBatchHost(std::FILE* out, ConversionTiming timing)
    : m_out(out), m_conversion(static_cast<IConversionHost&>(*this), std::move(timing)) {}

CBatchHost::~CBatchHost() {
  m_conversion.CloseContext();
  // Posts that came in while the engine stopped: their strings are released with the tasks.
  std::lock_guard<std::mutex> lock(m_csQueue);
  m_queue.clear();
}

void CBatchHost::WriteLogLine(std::FILE* out, const std::wstring& line) {
  std::size_t end = line.size();
  if (end >= 1 && line[end - 1] == L'\n') --end;
  if (end >= 1 && line[end - 1] == L'\r' && end + 1 == line.size()) --end;
  std::string text = kernel::WideToNarrowLossy(std::wstring_view(line).substr(0, end));
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);
}

bool CBatchHost::AddRecordingPath(const std::wstring& fullPath) {
  Row row;
  SplitPath(fullPath, &row.folder, &row.name);
  if (row.name.empty() || m_index.ContainsName(row.name)) return false;
  row.status = L"×";
  m_index.Append(row.name);
  m_rows.push_back(std::move(row));
  return true;
}

bool CBatchHost::RunBatch(const std::function<bool()>& stopRequested) {
  if (!m_conversion.OpenContext()) return false;
  std::vector<ConversionRow> rows;
  for (int i = 0; i < RowCount(); ++i) {
    rows.push_back({i, m_rows[i].name, m_rows[i].folder, m_rows[i].status});
  }
  m_conversion.StartBatch(std::move(rows));
  bool stopping = false;
  while (m_conversion.IsBatchRunning()) {
    if (!stopping && stopRequested && stopRequested()) {
      stopping = true;
      m_conversion.RequestStop();
    }
    ServeOnce();
  }
  // The worker has taken its last step; join the threads, then handle what they posted last.
  m_conversion.StopBatch();
  ServeOnce();
  return true;
}

void CBatchHost::ServeOnce() {
  std::deque<std::function<void()>> tasks;
  {
    std::unique_lock<std::mutex> lock(m_csQueue);
    if (m_queue.empty()) m_cvQueue.wait_for(lock, std::chrono::milliseconds(20));
    tasks.swap(m_queue);
  }
  for (const auto& task : tasks) task();
}

void CBatchHost::Post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(m_csQueue);
    m_queue.push_back(std::move(task));
  }
  m_cvQueue.notify_all();
}

void CBatchHost::PostBatchStart() {
  Post([this] { m_records.clear(); });  // no buttons; a new report
}

void CBatchHost::PostRowStart(int row) {
  Post([this, row] { m_index.BeginRow(row); });
}

void CBatchHost::PostRowFinal(int row, BSTR status) {
  Post([this, row, holder = Own(status)] {
    if (row < 0 || row >= RowCount()) return;
    m_rows[row].status = TextOf(holder.get());
    m_index.FinishRow(row);
  });
}

void CBatchHost::PostBatchEnd() {
  Post([] {});  // no buttons
}

void CBatchHost::PostLogLine(BSTR line) {
  Post([this, holder = Own(line)] { WriteLogLine(m_out, TextOf(holder.get())); });
}

void CBatchHost::PostItemStatus(BSTR name, BSTR status) {
  Post([this, nameHolder = Own(name), statusHolder = Own(status)] {
    const int row = m_index.FindStatusRow(TextOf(nameHolder.get()));
    if (row >= 0 && m_index.AcceptsStatus(row)) m_rows[row].status = TextOf(statusHolder.get());
  });
}

void CBatchHost::PostRowRecord(BatchReportRow record) {
  Post([this, record = std::move(record)]() mutable { m_records.push_back(std::move(record)); });
}
