// The scene both showcases show: eight recordings listed in the main dialog and a batch as the
// engine posts it. The platform's showcase makes the window, runs its loop and says where the
// window is. GUI thread.
#pragma once

#include <filesystem>

#include "kernel/memory_status.h"

class CRecMorphDlg;

// The memory status the scene's dialog shows: 16 GiB, 9 GiB free, 44% in use.
bool ShowcaseMemory(kernel::MemoryStatus& status);

// The scene's recordings: a folder of its own under the system's temporary folder, removed again
// when the scene ends.
class CShowcaseRecordings {
 public:
  CShowcaseRecordings();
  ~CShowcaseRecordings();
  CShowcaseRecordings(const CShowcaseRecordings&) = delete;
  CShowcaseRecordings& operator=(const CShowcaseRecordings&) = delete;

  // Writes each recording (1000, 2000, ... bytes) and lists it in dlg, which has its window.
  void ListIn(CRecMorphDlg& dlg) const;
  // Posts the batch: two rows done (one failed), the third converting at 57%; with ended, the
  // third done too, the rest converted (the sixth fails) and the batch's end.
  void PostBatch(CRecMorphDlg& dlg, bool ended) const;

 private:
  std::filesystem::path m_folder;
};
