// CProbeTarget: the part of the main dialog's state that the codec probe writes, and the probe
// itself, CRecMorphDlg::IsTqvH265.
//
// The conversion context derives from this class and the main dialog holds the context, so the
// probe gets the dialog's state as its first argument; CRecMorphDlg::IsTqvH265 forwards to it.
// The recording layer stays free of any user interface.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "recording/RecordingFacts.h"

class CProbeTarget {
 public:
  virtual ~CProbeTarget() = default;

  // Reads the whole recording at path once, writes the payload of every frame back to back into
  // the side file (path + ".h265"), sets the dialog's current name to the recording's base name and
  // answers whether any frame had a type code from 32 to 34 (H.265). False for a recording that
  // cannot be opened or whose path has no dot (then nothing is touched). Side files of an earlier
  // run (path + ".h265", path + ".txt") are deleted first. A side file that a write failed on
  // (disk full, file-size limit) is removed before the answer, so no converter takes a truncated
  // stream for the whole one. sideFileWritten, when given, is set to whether the side file now
  // holds every payload (false also when it could not be created, for example because its name
  // passes the file system's 255-byte limit). A path that names a FIFO, a device or a folder is
  // refused (false) before anything is opened. Once RequestProbeStop() has been called the walk
  // ends before the next frame, its partial side file is removed, and the answer is false. facts,
  // when given, receives the recording's size, SHA-256 (of the bytes the walk reads, so the file
  // is still read once) and H.265 picture count; a file that is no recording is fingerprinted all
  // the same. facts->oversizedRecord tells that the walk ended at a record longer than any video
  // frame: the side file then holds only what came before it; facts->startSize, consumed and
  // frameHead tell a walk that lost records and a recording still being written. Runs on the batch
  // worker's thread.
  static bool IsTqvH265(CProbeTarget* dialog, const std::wstring& path,
                        bool* sideFileWritten = nullptr, RecordingFacts* facts = nullptr);

  // The base name of the recording most recently probed. Any thread may read it while the probe
  // replaces it on another.
  std::wstring GetCurrentName() const;
  void SetCurrentName(const std::wstring& name);

  // Asks a running probe to end (any thread); ClearProbeStop() before the next batch.
  void RequestProbeStop() { m_bProbeStop = true; }
  void ClearProbeStop() { m_bProbeStop = false; }
  bool ProbeStopRequested() const { return m_bProbeStop.load(); }

 private:
  std::atomic<bool> m_bProbeStop{false};  // stop request for a running probe
  mutable std::mutex m_csCurrentName;     // guards m_strCurrentName
  std::wstring m_strCurrentName;
};
