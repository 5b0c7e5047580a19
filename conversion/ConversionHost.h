// IConversionHost: the narrow interface through which the conversion engine reaches its dialog
// (or the window-less batch host).
//
// The engine never waits for its host. At batch start the host hands the engine the rows to walk
// (ConversionRow, below); from then on the engine only posts. Every call below comes from an
// engine thread, returns at once, and is handled later on the host's own thread, in the order the
// calls were made. Ownership of every string passes to the host, which frees it with
// SysFreeString after use, also when it drops the message.
//
// Order of a batch, as the host sees it: PostBatchStart, then for each row that is converted
// PostRowStart ... PostRowFinal, then PostBatchEnd; log lines and statuses come in between.
// PostBatchEnd comes for every batch that posted PostBatchStart, a stopped one included.
#pragma once

#include <string>

#include "conversion/BatchReport.h"
#include "kernel/ole_string.h"

// One row of the file list as the host hands it to the engine at batch start. The list cannot
// change while a batch runs (the host refuses every change then), so this is what the worker
// would read when it reaches the row.
struct ConversionRow {
  int index = 0;        // the row's position in the list
  std::wstring name;    // column 0: the file name with its extension
  std::wstring folder;  // the item data: the folder, ending in the separator; may be empty
  std::wstring status;  // column 1 at batch start
};

class IConversionHost {
 public:
  virtual ~IConversionHost() = default;

  // The batch has started: the host disables its select, convert, delete and clear buttons, in
  // that order.
  virtual void PostBatchStart() = 0;
  // The worker starts converting this row: from now on statuses posted for its name may change it.
  virtual void PostRowStart(int row) = 0;
  // The worker has finished the row: its status column becomes status ("√" or "×"), and no status
  // posted before or after this call changes it any more.
  virtual void PostRowFinal(int row, BSTR status) = 0;
  // The batch has ended: the host enables the four buttons again, in the same order.
  virtual void PostBatchEnd() = 0;

  // WM_LOG_LINE: a complete log line.
  virtual void PostLogLine(BSTR line) = 0;
  // WM_ITEM_STATUS: the recording's base name and its new status text.
  virtual void PostItemStatus(BSTR name, BSTR status) = 0;

  // The record of one row of the batch, for the batch report: one per row handed over at batch
  // start (skipped rows and rows a stop left untouched included), in row order, each before
  // PostBatchEnd. A host that keeps no report ignores it.
  virtual void PostRowRecord(BatchReportRow record) { (void)record; }
};
