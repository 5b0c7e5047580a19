// CBatchHost: the conversion engine's host for `recmorph --batch`, without any window.
//
// It keeps the file list as plain rows (name, status, folder) with the same rules as the main
// dialog, batch by batch: one batch lists each file name once (the converter's progress lines
// carry the name, not the folder), so a recording whose name is listed already goes to the next
// batch that lacks it. Statuses go to the first row of the running batch whose key matches and
// only while that row may take them (CFileRowIndex), and log lines are written out in the order
// the log list would receive them.
//
// Threads: the thread that calls RunBatch (the main thread) plays the dialog's part. It holds the
// engine (m_conversion) and hands it the rows at batch start; the engine's threads only post to
// it (a queue served by RunBatch) and never wait for it, so RunBatch may stop the batch and join
// every engine thread at any time.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "conversion/ConversionContext.h"
#include "conversion/ConversionHost.h"
#include "filelist/FileRowIndex.h"

class CBatchHost : public IConversionHost {
 public:
  // Log lines go to out, each as UTF-8 without its trailing CR LF (or lone LF), followed by "\n".
  explicit CBatchHost(std::FILE* out, ConversionTiming timing = ConversionTiming::Real());
  ~CBatchHost() override;

  // Appends a row for fullPath (name, "×", folder with its '/') to the first batch in which no row
  // bears that name, compared without regard to case (a new batch when every one has it). False,
  // adding nothing, when fullPath ends in a separator or is listed already (the same text).
  bool AddRecordingPath(const std::wstring& fullPath);

  // The folder the converters are taken from; empty (the default) for the program's own folder.
  void SetToolFolder(const std::wstring& folder) { m_conversion.SetToolFolder(folder); }

  // Opens the context and runs the batches one after another, each as a press of 转码 does (one
  // batch when no row was added), serving the engine until the batch has ended and every engine
  // thread has finished. No AVI is claimed twice across the batches (conversion/OutputName.h).
  // stopRequested, when given, is asked between served posts: once it answers true the batch is
  // stopped (a running probe ends, the running converter is asked to end and ended by force after
  // the grace, no further row starts) and no further batch starts; the rows of those batches keep
  // "×" and are recorded as stopped. False, running nothing, when the context could not be opened.
  bool RunBatch(const std::function<bool()>& stopRequested = nullptr);

  // The rows of every batch, batch after batch, each batch's in the order they were added.
  int RowCount() const;
  const std::wstring& RowName(int row) const { return RowAt(row).name; }
  const std::wstring& RowStatus(int row) const { return RowAt(row).status; }
  // How many batches the rows take (0 when no row was added).
  int BatchCount() const { return static_cast<int>(m_batches.size()); }
  // The batch report's records of the last run, one per row, in row order.
  const std::vector<BatchReportRow>& Records() const { return m_records; }

  // IConversionHost: any engine thread; each call queues a task for RunBatch's thread.
  void PostBatchStart() override;
  void PostRowStart(int row) override;
  void PostRowFinal(int row, BSTR status) override;
  void PostBatchEnd() override;
  void PostLogLine(BSTR line) override;
  void PostItemStatus(BSTR name, BSTR status) override;
  void PostRowRecord(BatchReportRow record) override;

  // Writes a log line as the batch command shows it (for tests).
  static void WriteLogLine(std::FILE* out, const std::wstring& line);

 private:
  struct Row {
    std::wstring name;
    std::wstring status;
    std::wstring folder;
  };

  // One batch: its rows, in the order they were added, and their keys.
  struct Batch {
    std::vector<Row> rows;
    CFileRowIndex index;
  };

  // The row-th row of all batches together.
  const Row& RowAt(int row) const;
  void Post(std::function<void()> task);
  // Runs every queued task; waits up to about 20 ms for the first when the queue is empty.
  void ServeOnce();

  std::FILE* const m_out;

  std::mutex m_csQueue;               // guards m_queue
  std::condition_variable m_cvQueue;  // a task arrived
  std::deque<std::function<void()>> m_queue;

  // Main thread only:
  std::vector<Batch> m_batches;
  std::set<std::wstring> m_paths;  // every full path listed
  std::size_t m_current = 0;       // the batch that runs
  std::vector<BatchReportRow> m_records;

  // Last, so that it is destroyed first: its destructor stops the engine's threads, which may
  // still post to the members above.
  CConversionContext m_conversion;
};
