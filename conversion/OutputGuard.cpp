/*
 * Takes the output's lock for one row and, once the lock is held, records the names of the
 * abandoned temporaries removed beside the output.
 */
#include "conversion/OutputGuard.h"

#include "kernel/text_conv.h"

const wchar_t COutputGuard::kOutputBusy[] = L"另一个批处理正在写入此输出文件";

bool COutputGuard::Take(const std::wstring& outputPath) {
  const auto narrow = kernel::WideToNarrow(outputPath);
  if (!narrow) return true;  // no file of that name can be opened here; nothing to guard
  kernel::OutputLock::Outcome outcome = kernel::OutputLock::Outcome::kFailed;
  m_lock = kernel::OutputLock::Take(*narrow, &outcome);
  // Only a live holder refuses the row; when no lock could be made (m_lock null) the row still
  // proceeds.
  if (outcome == kernel::OutputLock::Outcome::kHeld) return false;
  if (m_lock) {
    for (const std::string& name : kernel::RemoveAbandonedTemporaries(*narrow)) {
      m_removed.push_back(kernel::NarrowToWide(name));
    }
  }
  return true;
}
