// What an output lock does alike on every platform: the lock file's name, taking and releasing
// the lock, and recognising a converter's temporary file names.
#include <cstdint>
#include <utility>

#include "kernel/output_lock.h"
#include "kernel/path.h"

namespace kernel {

namespace {

// The longest file name (without its folder) that file systems take.
constexpr std::size_t kMaxNameBytes = 255;
constexpr char kTemporaryEnd[] = ".part";
constexpr std::size_t kRandomPart = 6;

}  // namespace

std::string OutputLock::LockPathFor(const std::string& outputPath) {
  std::string name = ".";
  name += FileNameOf(outputPath);
  name += ".recmorph-lock";
  return JoinPath(FolderOf(outputPath), name);
}

std::unique_ptr<OutputLock> OutputLock::Take(const std::string& outputPath, Outcome* outcome,
                                             int* error) {
  Outcome local = Outcome::kFailed;
  int ignored = 0;
  if (outcome == nullptr) outcome = &local;
  if (error == nullptr) error = &ignored;
  std::string lockPath = LockPathFor(outputPath);
  const std::intptr_t handle = Acquire(lockPath, outcome, error);
  if (*outcome != Outcome::kTaken) return nullptr;
  return std::unique_ptr<OutputLock>(new OutputLock(std::move(lockPath), handle));
}

OutputLock::~OutputLock() {
  Release();
}

bool IsTemporaryNameOf(const std::string& name, const std::string& outputName) {
  const std::size_t end = sizeof kTemporaryEnd - 1;
  if (outputName.empty() || name.size() < 1 + 1 + kRandomPart + end) return false;
  if (name[0] != '.' || name.compare(name.size() - end, end, kTemporaryEnd) != 0) return false;
  const std::size_t shownSize = name.size() - 1 - 1 - kRandomPart - end;
  if (name[1 + shownSize] != '.') return false;
  // The output's name, whole; or shortened, which happens only to a name that would not fit.
  const bool shortened = outputName.size() + 1 + 1 + kRandomPart + end > kMaxNameBytes;
  if (shownSize != outputName.size() &&
      !(shortened && shownSize > 0 && shownSize < outputName.size())) {
    return false;
  }
  return name.compare(1, shownSize, outputName, 0, shownSize) == 0;
}

}  // namespace kernel
