// COutputBackup: keeps an earlier AVI safe while ffmpeg writes a new one in its place.
//
// ffmpeg writes straight to the output path. Before it starts, an existing output is renamed to a
// hidden name in the same folder (BackupPathFor). After a successful run the moved-aside file is
// deleted; after a failed or stopped run whatever ffmpeg wrote is deleted and the earlier AVI is
// renamed back. If the process dies in between, the hidden file stays; the next batch that reaches
// the row puts it back first (RestoreLeftover), before anything else touches the output.
//
// One object per row, used by the batch worker's thread only.
#pragma once

#include <string>

class COutputBackup {
 public:
  COutputBackup() = default;
  // A backup not yet settled by Finish is put back, as after a failure.
  ~COutputBackup();
  COutputBackup(const COutputBackup&) = delete;
  COutputBackup& operator=(const COutputBackup&) = delete;

  // The hidden name beside outputPath: "." + the file name + ".recmorph-keep" in the same folder.
  // A file name too long for that (more than 255 bytes in all) is shortened and marked with a
  // digest of the whole name, so the hidden name is always the same for one output.
  static std::wstring BackupPathFor(const std::wstring& outputPath);

  // Puts back an AVI that an earlier run moved aside and never restored: the hidden file replaces
  // whatever stands at outputPath (a file that run's ffmpeg left half written). True when one was
  // put back.
  static bool RestoreLeftover(const std::wstring& outputPath);

  // Before the converter starts: RestoreLeftover, then an existing output is moved aside. False
  // when an output exists and could not be moved aside, or is no regular file (a folder, a link to
  // one, a FIFO: left where it is); the converter must not start then.
  bool MoveAside(const std::wstring& outputPath);

  // After the run: on success the moved-aside file is deleted; otherwise what the converter wrote
  // is deleted and the moved-aside file, if any, is renamed back. Does nothing a second time.
  void Finish(bool succeeded);

 private:
  std::wstring m_strOutput;  // empty until MoveAside
  std::wstring m_strBackup;  // empty when there was no earlier output
  bool m_bPending = false;   // MoveAside succeeded and Finish has not run
};
