// What an output lock does alike on every platform: the lock file's name, taking and releasing
// the lock, and recognising a converter's temporary file names.
#include <cstdint>
#include <cstdio>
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
  static constexpr char kSuffix[] = ".recmorph-lock";
  std::string shown = FileNameOf(outputPath);
  const std::size_t extra = 1 + sizeof kSuffix - 1;
  if (shown.size() + extra > kMaxNameBytes) {
    // Shortened at a character boundary and marked with a digest of the whole name (FNV-1a), so
    // that one output always has the same lock file and two long names keep theirs apart.
    std::uint32_t hash = 2166136261u;
    for (unsigned char b : shown) hash = (hash ^ b) * 16777619u;
    char digest[10];
    std::snprintf(digest, sizeof digest, "~%08x", hash);
    std::size_t cut = kMaxNameBytes - extra - (sizeof digest - 1);
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
    shown.resize(cut);
    shown += digest;
  }
  std::string name = ".";
  name += shown;
  name += kSuffix;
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
