/*
 * Moves an earlier output aside to a hidden ".name.recmorph-keep" sibling, then on Finish deletes
 * that copy after success, or deletes the new output and moves the copy back. The destructor
 * settles any pending backup as a failure.
 */
#include "conversion/OutputBackup.h"

#include <cstdint>
#include <cstdio>

#include "kernel/file_delete.h"
#include "kernel/file_kind.h"
#include "kernel/file_move.h"
#include "kernel/path.h"
#include "kernel/text_conv.h"

namespace {

const std::wstring kSuffix = L".recmorph-keep";
constexpr std::size_t kMaxNameBytes = 255;

}  // namespace

COutputBackup::~COutputBackup() {
  Finish(false);
}

std::wstring COutputBackup::BackupPathFor(const std::wstring& outputPath) {
  const auto slash = outputPath.find_last_of(kernel::kWidePathSeparators);
  const std::size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
  const std::wstring folder = outputPath.substr(0, nameStart);
  std::wstring name = outputPath.substr(nameStart);
  // extra covers the leading dot and the suffix added around the name, so the whole backup name
  // stays within 255 bytes.
  const std::size_t extra = 1 + kSuffix.size();
  const std::string narrow = kernel::WideToNarrowLossy(name);
  if (narrow.size() + extra > kMaxNameBytes) {
    // FNV-1a over the whole name keeps shortened names of different outputs apart.
    std::uint32_t hash = 2166136261u;
    // The hash runs over the UTF-8 bytes, or over the lossy form when the name cannot be encoded.
    for (unsigned char b : kernel::WideToNarrow(name).value_or(narrow)) {
      hash = (hash ^ b) * 16777619u;
    }
    char digest[10];
    std::snprintf(digest, sizeof digest, "~%08x", hash);
    // Characters are dropped from the end until the shortened name fits.
    std::size_t keep = name.size();
    // Whole characters are removed, but the length is measured in bytes; the 9 reserves "~" plus
    // eight hex digits.
    while (keep > 0 &&
           kernel::WideToNarrowLossy(std::wstring_view(name).substr(0, keep)).size() + 9 + extra >
               kMaxNameBytes) {
      --keep;
    }
    name = name.substr(0, keep) + kernel::NarrowToWide(digest);
  }
  return folder + L"." + name + kSuffix;
}

bool COutputBackup::RestoreLeftover(const std::wstring& outputPath) {
  const std::wstring backup = BackupPathFor(outputPath);
  return kernel::PathExistsWide(backup) && kernel::MoveFileReplacingWide(backup, outputPath);
}

bool COutputBackup::MoveAside(const std::wstring& outputPath) {
  // A still-pending backup is settled as a failure first, and a copy left by an earlier run is put
  // back, so the file moved aside is the real earlier output.
  Finish(false);
  RestoreLeftover(outputPath);
  m_strOutput = outputPath;
  m_strBackup.clear();
  if (kernel::PathExistsWide(outputPath)) {
    // Only an earlier output, a regular file, is kept aside; a folder or anything else there is not
    // this program's to move.
    const auto narrow = kernel::WideToNarrow(outputPath);
    if (!narrow || kernel::KindOfPath(*narrow) != kernel::FileKind::kRegular) return false;
    const std::wstring backup = BackupPathFor(outputPath);
    if (!kernel::MoveFileReplacingWide(outputPath, backup)) return false;
    m_strBackup = backup;
  }
  // The backup is pending even when no earlier file existed, so a failure still deletes what the
  // converter wrote.
  m_bPending = true;
  return true;
}

void COutputBackup::Finish(bool succeeded) {
  if (!m_bPending) return;
  m_bPending = false;
  if (succeeded) {
    if (!m_strBackup.empty()) kernel::DeleteFileWide(m_strBackup);
    return;
  }
  // On failure the new output goes before the copy is moved back over its name.
  kernel::DeleteFileWide(m_strOutput);
  if (!m_strBackup.empty()) kernel::MoveFileReplacingWide(m_strBackup, m_strOutput);
}
