// The conversion context: its globals, the dialog's start, batch and teardown steps, and the
// helpers its threads share.
#include "conversion/ConversionContext.h"

#include "conversion/FormatLocalTimestamp.h"
#include "kernel/file_status.h"
#include "kernel/ole_string.h"

CConversionContext::CConversionContext(IConversionHost& host, ConversionTiming timing)
    : m_host(host), m_timing(std::move(timing)), m_converter(m_timing.endGrace) {}

CConversionContext::~CConversionContext() {
  StopBatch();
}

bool CConversionContext::OpenContext() {
  m_hDoneEvent.reset();
  m_pipe.reset();
  m_hPipeRead = -1;
  m_hPipeWrite = -1;
  SetCurrentName(L"");
  m_pipe = kernel::Pipe::Create();
  if (!m_pipe) return false;
  m_hPipeRead = m_pipe->ReadFd();
  m_hPipeWrite = m_pipe->WriteFd();
  m_hDoneEvent = std::make_unique<kernel::Event>(kernel::Event::ResetPolicy::kAutomatic,
                                                 kernel::Event::InitialState::kNotSignaled);
  return true;
}

bool CConversionContext::StartBatch(std::vector<ConversionRow> rows, bool keepOutputClaims) {
  std::lock_guard<std::mutex> lock(m_csBatch);
  if (m_bBatchRunning.load()) return false;
  // The previous worker has taken its last step; only its thread's exit remains.
  if (m_hBatchThread) {
    m_hBatchThread->Join();
    m_hBatchThread.reset();
  }
  m_rows = std::move(rows);
  if (!keepOutputClaims) m_outputClaims = COutputClaims();
  m_converter.ClearStop();
  ClearProbeStop();
  m_bBatchRunning = true;
  m_hBatchThread = kernel::Thread::Start("batch", [this] { ConversionWorker(this); });
  if (!m_hBatchThread) {
    m_bBatchRunning = false;
    return false;
  }
  return true;
}

bool CConversionContext::IsBatchRunning() const {
  return m_bBatchRunning.load();
}

void CConversionContext::RequestStop() {
  if (!m_bBatchRunning.load()) return;
  // No converter is launched from now on; the running one is asked to end (and ended by force by
  // the worker after the grace).
  m_converter.RequestStop();
  RequestProbeStop();
  // The worker's wait needs the event as well as the child's end; a monitor thread may already
  // have cleared g_bConverting and will not signal again.
  if (m_hDoneEvent) m_hDoneEvent->Signal();
}

void CConversionContext::StopBatch() {
  RequestStop();
  std::lock_guard<std::mutex> lock(m_csBatch);
  if (m_hBatchThread) {
    // The worker joins both monitor threads before it ends.
    m_hBatchThread->Join();
    m_hBatchThread.reset();
  }
  m_converter.ClearStop();
}

void CConversionContext::CloseContext() {
  StopBatch();
  if (m_hDoneEvent) {
    m_hDoneEvent->Signal();
    m_hDoneEvent.reset();
  }
  m_bStopMonitors = 1;
  StopMonitorThread(m_hReaderThread);
}

void CConversionContext::SetToolFolder(const std::wstring& folder) {
  m_strToolFolder = folder;
}

void CConversionContext::SetRouteChooser(RouteChooser chooser) {
  m_routeChooser = std::move(chooser);
}

void CConversionContext::ReleaseWorkerForEndedConverter() {
  g_hConvertProcess->Terminate();  // a no-op on an ended child
  m_hDoneEvent->Signal();
  g_bConverting = 0;
  m_hDoneEvent->Signal();
}

bool CConversionContext::ConverterHasStalled(std::int64_t now) {
  if (m_timing.stallLimitSeconds <= 0) return false;
  // An ended converter has not hung; the exit checks release the worker for it.
  if (g_hConvertProcess->GetExitCode() != kernel::kStillActive) return false;
  StallSample sample;
  sample.conversion = m_nConversion;
  sample.cpuNs = g_hConvertProcess->CpuTime().count();
  sample.pipeBytes = m_nPipeBytes.load();
  kernel::FileStatus output;
  sample.outputSize = kernel::GetPathStatus(m_strOutput, &output) ? output.size : -1;
  // A new conversion, or any sign of work, starts the count afresh.
  if (sample.conversion != m_stall.conversion || sample.cpuNs != m_stall.cpuNs ||
      sample.pipeBytes != m_stall.pipeBytes || sample.outputSize != m_stall.outputSize) {
    sample.lastChange = now;
    m_stall = sample;
    return false;
  }
  return now - m_stall.lastChange > m_timing.stallLimitSeconds;
}

void CConversionContext::EndStalledConverter() {
  m_converter.EndStalled();
  g_bConverting = 0;
  m_hDoneEvent->Signal();
}

void CConversionContext::WatchdogPause() {
  if (!m_timing.watchdogWakesOnStop) {
    m_timing.sleep(m_timing.watchdogPeriod);
    return;
  }
  std::unique_lock<std::mutex> lock(m_csWake);
  m_cvWake.wait_for(lock, m_timing.watchdogPeriod, [this] { return m_bStopMonitors.load() != 0; });
}

void CConversionContext::StopMonitorsAtBatchEnd() {
  {
    std::lock_guard<std::mutex> lock(m_csWake);
    m_bStopMonitors = 1;
  }
  // Once the last row has ended (or the batch was stopped) the watchdog has nothing left to wait
  // for: it wakes now for its last pass, so that the batch's end does not wait out a pass.
  m_cvWake.notify_all();
}

void CConversionContext::StopMonitorThread(std::unique_ptr<kernel::Thread>& thread) {
  if (!thread) return;
  if (!thread->TimedJoin(m_timing.stopLimit)) thread->Terminate();
  thread.reset();
}

void CConversionContext::PostLog(const std::wstring& message) {
  std::wstring line;
  FormatLocalTimestamp(line);
  line += message;
  BSTR payload = SysAllocString(line);
  if (payload != nullptr) m_host.PostLogLine(payload);
}

void CConversionContext::PostStatus(const std::wstring& name, const std::wstring& status) {
  BSTR key = SysAllocString(name);
  BSTR text = SysAllocString(status);
  if (key == nullptr || text == nullptr) {
    SysFreeString(key);
    SysFreeString(text);
    return;
  }
  m_host.PostItemStatus(key, text);
}

void CConversionContext::AcknowledgeReaderSync(std::uint64_t request) {
  if (m_nSyncAck.load() >= request) return;
  {
    std::lock_guard<std::mutex> lock(m_csSync);
    m_nSyncAck = request;
  }
  m_cvSync.notify_all();
}

void CConversionContext::WaitForReaderToCatchUp() {
  const std::uint64_t request = m_nSyncRequest.fetch_add(1) + 1;
  std::unique_lock<std::mutex> lock(m_csSync);
  m_cvSync.wait_for(lock, m_timing.stopLimit,
                    [&] { return m_nSyncAck.load() >= request || m_bReaderEnded.load(); });
}
