// COutputGuard: makes a row's output this process's alone for as long as the row runs. Two
// RecMorph processes (the dialog and a batch, or two of either) never write one output at the same
// time: the second to reach it is refused and touches none of its files. The guard holds the
// output's lock (kernel/output_lock.h), which ends with the process however it ends.
//
// Once it holds the lock, the guard removes the hidden temporary files that a converter killed in
// mid-write left beside the output, and says which.
//
// One object per row, used by the batch worker's thread only; taken before anything touches a file
// of the row, released when the object goes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kernel/output_lock.h"

class COutputGuard {
 public:
  // The reason a row gets when another process is writing its output.
  static const wchar_t kOutputBusy[];

  COutputGuard() = default;
  COutputGuard(const COutputGuard&) = delete;
  COutputGuard& operator=(const COutputGuard&) = delete;

  // Takes the output's lock. False only when another live holder has it; when no lock file can be
  // made there (a folder nobody may write to), the row goes on unguarded and its converter reports
  // what it finds. Once the lock is held, removes abandoned temporary files (RemovedTemporaries).
  bool Take(const std::wstring& outputPath);

  // The file names of the temporary files Take removed.
  const std::vector<std::wstring>& RemovedTemporaries() const { return m_removed; }

 private:
  std::unique_ptr<kernel::OutputLock> m_lock;
  std::vector<std::wstring> m_removed;
};
