// CConversionContext: the state that the threads of a batch share, and the operations by which the
// dialog starts, watches and ends batches.
//
// The main dialog CRecMorphDlg (and the window-less batch host) holds one as a member and is its
// IConversionHost. The engine's threads get the context as their parameter and reach the host
// only by posting (ConversionHost.h); they never wait for the host's thread, so the host may wait
// for them (StopBatch, CloseContext) at any time without a deadlock.
//
// Threads:
//  - the host's thread (the GUI thread) calls every public operation below;
//  - the batch worker "batch" (ConversionWorker) runs one batch over the rows it was handed;
//  - the monitor threads "reader" (OutputReaderThread) and "watchdog" (WatchdogThread) watch the
//    running converter; the worker starts them at the start of a batch and stops them at its end.
//
// Use from the dialog:
//   OnInitDialog:        if (!OpenContext()) show "初始化信息管道信息失败." in an error box;
//   OnBnClickedConvert:  StartBatch(rows) with a snapshot of the file list; the buttons follow
//                        PostBatchStart and PostBatchEnd;
//   OnDestroy:           CloseContext() (which stops a running batch first).
//
// Ending a converter (a stop, or a converter that has stopped responding) escalates: the polite
// end request at once, then up to ConversionTiming::endGrace for the converter to end, then the
// forced end.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "conversion/AviFacts.h"
#include "conversion/ConversionHost.h"
#include "conversion/ConversionTiming.h"
#include "conversion/OutputName.h"
#include "conversion/RouteChoice.h"
#include "conversion/RunningConverter.h"
#include "kernel/event.h"
#include "kernel/pipe.h"
#include "kernel/process.h"
#include "kernel/thread.h"
#include "recording/ProbeTarget.h"

#include <vector>

class CConversionContext;

// The thread procedures. Each takes the context (the dialog) and answers 1 when it ends.
unsigned ConversionWorker(CConversionContext* context);
unsigned OutputReaderThread(CConversionContext* context);
unsigned WatchdogThread(CConversionContext* context);

class CConversionContext : public CProbeTarget {
 public:
  // host must outlive the context. The context starts in the state "without pipe": every member is
  // null, both flags are 0 and the current name is empty.
  explicit CConversionContext(IConversionHost& host,
                              ConversionTiming timing = ConversionTiming::Real());
  // Stops a running batch (StopBatch) and closes the pipe and the event.
  ~CConversionContext() override;
  CConversionContext(const CConversionContext&) = delete;
  CConversionContext& operator=(const CConversionContext&) = delete;

  // Dialog start: creates the pipe and then the automatic-reset done event, initially not
  // signalled. False when the pipe could not be created; no event is made then, and every later
  // batch logs "初始化信息管道信息失败." and starts nothing. GUI thread, once, before any batch.
  bool OpenContext();
  // Whether the pipe and the event exist, so that a batch can convert. GUI thread.
  bool IsOpen() const { return m_pipe != nullptr && m_hDoneEvent != nullptr; }

  // The transcode click: starts one batch worker over rows (the file list as it stands now, top
  // to bottom) and answers true, or answers false and starts nothing while a batch runs. The
  // worker posts the batch's start and end, by which the host disables and enables its buttons.
  // No batch writes an AVI that an earlier row claimed (conversion/OutputName.h): the claims start
  // empty, or, with keepOutputClaims, hold those of the batches before it since the last batch
  // started without it (the further batches of one run, for rows whose names repeat). GUI thread.
  bool StartBatch(std::vector<ConversionRow> rows, bool keepOutputClaims = false);

  // Whether a batch worker runs (true from StartBatch() until the worker's last step). Any thread.
  bool IsBatchRunning() const;

  // Asks a running batch to end, and returns at once: a running probe ends before its next frame,
  // the running converter is asked to end (and ended by force after the grace), no further row is
  // started. A batch that is not running is not affected. GUI thread (or any thread).
  void RequestStop();

  // RequestStop(), then waits until the worker and both monitor threads have finished and joins
  // them. When it returns, no engine thread runs and no converter child of ours is left running.
  // A later StartBatch() may start a new batch. GUI thread.
  void StopBatch();

  // The dialog's teardown (OnDestroy): StopBatch(); then the done event is signalled, closed and
  // nulled; then the stop flag is set and the reader is stopped by the monitor rule (it is not
  // running any more, so nothing is waited for). The pipe stays open until the context is
  // destroyed. GUI thread.
  void CloseContext();

  // The folder in which the converters are looked for. Empty (the default) means the folder of
  // the running executable. Tests point it at a folder of stand-in converters. GUI thread, while
  // no batch runs.
  void SetToolFolder(const std::wstring& folder);

  // The chooser of every row's route. Unset (the default) means ChooseRoute. Tests hand in routes
  // of their own. GUI thread, while no batch runs.
  void SetRouteChooser(RouteChooser chooser);

  // The host and the timing the engine uses (for the engine's own threads and tests).
  IConversionHost& Host() { return m_host; }
  const ConversionTiming& Timing() const { return m_timing; }

 private:
  friend unsigned ConversionWorker(CConversionContext* context);
  friend unsigned OutputReaderThread(CConversionContext* context);
  friend unsigned WatchdogThread(CConversionContext* context);
  friend class ConversionContextTest;

  // The converter has ended while the worker still waits for it: release the worker. Both monitor
  // threads call it, holding g_csConvertProcess, with g_bConverting 1 and g_hConvertProcess the
  // ended child. Ends the child (a no-op for one that has ended), signals the done event, clears
  // g_bConverting and signals the event again.
  void ReleaseWorkerForEndedConverter();
  // The watchdog's stall check, once a pass, holding g_csConvertProcess with g_bConverting 1:
  // true when the running converter has for more than the stall limit used no processor time,
  // written nothing to the pipe and not grown its output. Watchdog thread.
  bool ConverterHasStalled(std::int64_t now);
  // Ends the running converter as a stop does, for that row only: the polite request now, the
  // forced end after the grace (by the worker), the worker released. Holding g_csConvertProcess
  // with g_bConverting 1. Watchdog thread.
  void EndStalledConverter();

  // The watchdog's sleep at the start of a pass. It ends as soon as the worker has set the
  // monitors' stop flag at the batch's end, stopped or not (when the timing asks for that), so
  // that the batch need not wait for the rest of a pass; otherwise it lasts the whole period.
  // Watchdog thread.
  void WatchdogPause();
  // Batch end: sets m_bStopMonitors and wakes the watchdog. Worker thread.
  void StopMonitorsAtBatchEnd();

  // The monitor-thread stop rule: waits up to the stop limit for the thread, stops it by force
  // when it has not ended, releases it and nulls the member. Nothing is waited for when the member
  // is null.
  void StopMonitorThread(std::unique_ptr<kernel::Thread>& thread);
  // Posts the log line: the timestamp followed by message. A line that cannot be allocated is
  // dropped.
  void PostLog(const std::wstring& message);
  // Posts a status for name.
  void PostStatus(const std::wstring& name, const std::wstring& status);
  // The output reader's acknowledgement that it has handled everything the pipe held when the
  // worker asked (see WaitForReaderToCatchUp). Reader thread.
  void AcknowledgeReaderSync(std::uint64_t request);
  // Worker thread, after a converter has ended: waits (at most the stop limit) until the reader
  // has seen the pipe empty, so that every line the converter wrote has been handled before the
  // row's result is decided.
  void WaitForReaderToCatchUp();

  IConversionHost& m_host;
  const ConversionTiming m_timing;

  // Context members. m_hDoneEvent, the pipe and its two descriptors are written by the GUI thread
  // only while no engine thread runs (OpenContext, CloseContext, the destructor) and only read
  // while one does.
  std::unique_ptr<kernel::Event> m_hDoneEvent;  // automatic reset; the end of a conversion
  std::unique_ptr<kernel::Pipe> m_pipe;         // owns the two ends below
  int m_hPipeRead = -1;   // read end: the reader reads it; ClipRemuxer's standard input
  int m_hPipeWrite = -1;  // write end: ClipRemuxer's standard output and error
  // The monitor threads: written by the worker only (created at batch start, released at its end).
  std::unique_ptr<kernel::Thread> m_hReaderThread;
  std::atomic<int> m_bStopMonitors{0};  // stop request for both monitor threads
  std::unique_ptr<kernel::Thread> m_hWatchdogThread;

  // Converter folder and route chooser overrides; GUI thread while no batch runs, read by the
  // worker.
  std::wstring m_strToolFolder;
  RouteChooser m_routeChooser;

  // The batch worker. m_csBatch guards m_hBatchThread; m_bBatchRunning is set by StartBatch and
  // cleared by the worker as its last step. m_rows is written by StartBatch before the worker
  // starts and read only by the worker afterwards.
  std::mutex m_csBatch;
  std::unique_ptr<kernel::Thread> m_hBatchThread;
  std::atomic<bool> m_bBatchRunning{false};
  std::vector<ConversionRow> m_rows;
  COutputClaims m_outputClaims;  // like m_rows: reset by StartBatch, then the worker's

  // The stop request of the batch and the converter child being run (RunningConverter.h): its
  // stop lock orders a stop against a launch.
  CRunningConverter m_converter;
  std::mutex m_csWake;               // orders the batch end's wake-up against WatchdogPause
  std::condition_variable m_cvWake;  // notified at batch end

  // Stall check. The reader counts the bytes it takes from the pipe; the watchdog compares, for the
  // conversion numbered m_nConversion, the child's processor time, that count and the output's
  // size with what it saw last. m_strRowName and m_strOutput are written by the worker before it
  // sets g_bConverting, under g_csConvertProcess, and read by the watchdog under the same mutex.
  std::atomic<std::uint64_t> m_nPipeBytes{0};
  std::uint64_t m_nConversion = 0;  // g_csConvertProcess
  std::wstring m_strRowName;        // g_csConvertProcess: the row's file name, for the log line
  std::string m_strOutput;          // g_csConvertProcess: the output path, UTF-8
  // The watchdog's own record of the conversion it watches (watchdog thread only).
  struct StallSample {
    std::uint64_t conversion = 0;
    std::int64_t cpuNs = -1;
    std::uint64_t pipeBytes = 0;
    std::int64_t outputSize = -1;
    std::int64_t lastChange = 0;
  } m_stall;

  // An error report ("@@[cv]-") arrived since the worker last cleared the flag (before a launch).
  std::atomic<bool> m_bErrorReported{false};
  // What the running converter said of its AVI ("@@[cv]=" lines) and its last error report's
  // message: written by the reader, cleared before a launch and read after the reader has caught
  // up, by the worker. m_csFacts guards both.
  std::mutex m_csFacts;
  AviFacts m_aviFacts;
  std::wstring m_strLastError;

  // Reader catch-up: the worker raises m_nSyncRequest; the reader stores in m_nSyncAck the last
  // request it read before a look that found the pipe empty. m_csSync guards the condition
  // variable's waits; m_bReaderEnded tells the worker not to wait for a reader that has ended.
  std::mutex m_csSync;
  std::condition_variable m_cvSync;
  std::atomic<std::uint64_t> m_nSyncRequest{0};
  std::atomic<std::uint64_t> m_nSyncAck{0};
  std::atomic<bool> m_bReaderEnded{true};
};
