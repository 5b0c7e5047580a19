#include "app/BatchHost.h"

#include <chrono>
#include <memory>
#include <utility>

#include "conversion/OutputName.h"
#include "filelist/RecordingPaths.h"
#include "kernel/escaped_text.h"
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
  // A name in the line may hold control characters; they are shown escaped, so that each log
  // line stays one line of output and nothing in it reaches the terminal as a command.
  std::string text =
      kernel::EscapeControls(kernel::WideToNarrowLossy(std::wstring_view(line).substr(0, end)));
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);
}

int CBatchHost::RowCount() const {
  std::size_t count = 0;
  for (const Batch& batch : m_batches) count += batch.rows.size();
  return static_cast<int>(count);
}

const CBatchHost::Row& CBatchHost::RowAt(int row) const {
  auto rest = static_cast<std::size_t>(row);
  for (const Batch& batch : m_batches) {
    if (rest < batch.rows.size()) return batch.rows[rest];
    rest -= batch.rows.size();
  }
  return m_batches.back().rows.back();  // out of range: the caller's error
}

bool CBatchHost::AddRecordingPath(const std::wstring& fullPath) {
  Row row;
  SplitPath(fullPath, &row.folder, &row.name);
  if (row.name.empty() || !m_paths.insert(fullPath).second) return false;
  row.status = L"×";
  auto batch = m_batches.begin();
  while (batch != m_batches.end() && batch->index.ContainsName(row.name)) ++batch;
  if (batch == m_batches.end()) batch = m_batches.emplace(m_batches.end());
  batch->index.Append(row.name);
  batch->rows.push_back(std::move(row));
  return true;
}

bool CBatchHost::RunBatch(const std::function<bool()>& stopRequested) {
  if (!m_conversion.OpenContext()) return false;
  if (m_batches.empty()) m_batches.emplace_back();  // a batch of no rows still runs
  m_records.clear();
  bool stopping = false;
  for (m_current = 0; m_current < m_batches.size(); ++m_current) {
    Batch& batch = m_batches[m_current];
    if (stopping) {
      // Stopped before this batch began: its rows are recorded as the worker records the rows
      // a stop left.
      for (const Row& row : batch.rows) {
        BatchReportRow record;
        record.recording = row.folder + row.name;
        record.avi = OutputPathFor(row.folder, row.name);
        record.status = row.status;
        record.reason = L"批处理已停止";
        m_records.push_back(std::move(record));
      }
      continue;
    }
    std::vector<ConversionRow> rows;
    for (std::size_t i = 0; i < batch.rows.size(); ++i) {
      rows.push_back(
          {static_cast<int>(i), batch.rows[i].name, batch.rows[i].folder, batch.rows[i].status});
    }
    m_conversion.StartBatch(std::move(rows), m_current > 0);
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
    if (!stopping && stopRequested && stopRequested()) stopping = true;
  }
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
  Post([] {});  // no buttons; the report of the run began with RunBatch
}

void CBatchHost::PostRowStart(int row) {
  Post([this, row] { m_batches[m_current].index.BeginRow(row); });
}

void CBatchHost::PostRowFinal(int row, BSTR status) {
  Post([this, row, holder = Own(status)] {
    Batch& batch = m_batches[m_current];
    if (row < 0 || row >= static_cast<int>(batch.rows.size())) return;
    batch.rows[row].status = TextOf(holder.get());
    batch.index.FinishRow(row);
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
    Batch& batch = m_batches[m_current];
    const int row = batch.index.FindStatusRow(TextOf(nameHolder.get()));
    if (row >= 0 && batch.index.AcceptsStatus(row)) {
      batch.rows[row].status = TextOf(statusHolder.get());
    }
  });
}

void CBatchHost::PostRowRecord(BatchReportRow record) {
  Post([this, record = std::move(record)]() mutable { m_records.push_back(std::move(record)); });
}
