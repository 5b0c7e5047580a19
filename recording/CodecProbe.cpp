// The codec probe: CProbeTarget::IsTqvH265 (reached as CRecMorphDlg::IsTqvH265) and the stream
// extraction it runs.
#include "recording/CodecProbe.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "kernel/escaped_text.h"
#include "kernel/file_delete.h"
#include "kernel/file_kind.h"
#include "kernel/file_read.h"
#include "kernel/file_status.h"
#include "kernel/text_conv.h"
#include "kernel/write_back.h"
#include "recording/BackgroundSha256.h"
#include "recording/ProbeTarget.h"
#include "recording/RowName.h"
#include "recording/TQVFileReader.h"

namespace {

constexpr const char* kProbeName = "CRecMorphDlg::IsTqvH265";

// The side file's write-back to disk is started every this many bytes (kernel/write_back.h).
constexpr std::int64_t kWriteBackStep = 8 << 20;

// The base name of a narrow path whose last dot is at lastDot: the file name (after the last
// backslash, else after the last forward slash, else the whole path) less the extension. The
// text is cut byte by byte; the separators and the dot are single bytes in UTF-8.
std::string BaseName(const std::string& path, std::size_t lastDot) {
  std::size_t nameStart = 0;
  const std::size_t backslash = path.rfind('\\');
  if (backslash != std::string::npos) {
    nameStart = backslash + 1;
  } else {
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos) nameStart = slash + 1;
  }
  const std::string name = path.substr(nameStart);
  // A dot before the file name (in a folder) leaves the file name whole.
  if (lastDot < nameStart) return name;
  const std::size_t extension = path.size() - lastDot;
  return name.substr(0, name.size() - extension);
}

}  // namespace

bool ExtractStream(CTQVFileReader& reader, const std::string& sideFile, bool* writeFailed,
                   bool* created, const std::function<bool()>& stop, bool* stopped,
                   RecordingFacts* facts) {
  bool verdict = false;
  if (stopped != nullptr) *stopped = false;
  bool failed = false;
  FILE* side = std::fopen(sideFile.c_str(), "wb");
  // Unbuffered: each payload goes out in one write straight from its buffer, and the flush that
  // follows every frame has nothing left to do, so the file holds every payload written so far.
  if (side != nullptr) std::setvbuf(side, nullptr, _IONBF, 0);

  std::int32_t type = 0;
  std::uint64_t stamp = 0;
  std::int32_t length = 0;
  std::uint8_t* payload = nullptr;
  // Bytes in the side file, and how many of them have been sent on their way to disk.
  std::int64_t sideBytes = 0, sentToDisk = 0;
  if (facts != nullptr) {
    facts->frameHead = reader.GetVersion() == 1 ? 12 : 16;
    facts->consumed = reader.GetVersion() == 1 ? 256 : 224;
  }
  for (;;) {
    if (stop && stop()) {
      if (stopped != nullptr) *stopped = true;
      verdict = false;
      break;
    }
    if (!reader.ReadFrame(type, stamp, length, payload) || length <= 0) break;
    if (facts != nullptr) facts->consumed += facts->frameHead + length;
    if (IsH265FrameType(type)) {
      verdict = true;
      if (facts != nullptr && StartsHevcPicture(payload, static_cast<std::size_t>(length))) {
        ++facts->pictures;
      }
    }
    // After the first short write the side file is lost anyway; stop writing to it, but walk on
    // so that the verdict is that of the whole recording.
    if (side != nullptr && !failed) {
      const auto size = static_cast<std::size_t>(length);
      if (std::fwrite(payload, 1, size, side) != size) failed = true;
      if (std::fflush(side) != 0) failed = true;
      sideBytes += static_cast<std::int64_t>(size);
      // The side file of a recording that is not H.265 stays beside it: its data goes to disk
      // while the walk reads on, not all at once when someone flushes the disk. An H.265 one is
      // read by the converter at once and removed after it, so it is left in the cache.
      if (!verdict && sideBytes - sentToDisk >= kWriteBackStep) {
        kernel::StartWriteBack(::fileno(side), sentToDisk, sideBytes - sentToDisk);
        sentToDisk = sideBytes;
      }
    }
    delete[] payload;
    payload = nullptr;
  }
  if (side != nullptr && std::fclose(side) != 0) failed = true;
  if (created != nullptr) *created = side != nullptr;
  if (writeFailed != nullptr) *writeFailed = failed;
  return verdict;
}

bool CProbeTarget::IsTqvH265(CProbeTarget* dialog, const std::wstring& path, bool* sideFileWritten,
                             RecordingFacts* facts) {
  if (sideFileWritten != nullptr) *sideFileWritten = false;
  if (facts != nullptr) *facts = RecordingFacts{};
  CTQVFileReader reader;

  // The narrow path, taken as text: a conversion that fails reads "(null)", and a NUL inside the
  // path ends it.
  const auto converted = kernel::WideToNarrow(path);
  std::string narrow = converted ? *converted : std::string("(null)");
  narrow.resize(std::char_traits<char>::length(narrow.c_str()));
  // The traces show control characters in the name escaped, so that each stays its own lines.
  const std::string shown = kernel::EscapeControls(narrow);
  std::printf("[%s:%d]: Open %s\n\n", kProbeName, 529, shown.c_str());

  // Any dot anywhere in the path passes; the extension is not compared with anything.
  const std::size_t lastDot = narrow.rfind('.');
  if (lastDot == std::string::npos) {
    std::printf("[%s:%d]: Error filename suffix.\n\n", kProbeName, 535);
    return false;
  }
  // The current name keys the watchdog's statuses; it takes the form the file list keys rows by.
  if (dialog != nullptr) {
    dialog->SetCurrentName(
        EscapeControlCharacters(kernel::NarrowToWide(BaseName(narrow, lastDot))));
  }

  // A FIFO, a device or a folder is never opened: opening a FIFO would wait for a writer, and a
  // device may never end.
  const kernel::FileKind kind = kernel::KindOfPath(narrow);
  if (kind == kernel::FileKind::kFolder || kind == kernel::FileKind::kOther) {
    std::printf("[%s:%d]: %s is not a regular file.\n\n", kProbeName, 560, shown.c_str());
    return false;
  }

  // The size before the walk, to tell later whether the recording was still being written.
  if (facts != nullptr) {
    kernel::FileStatus status;
    if (kernel::GetPathStatus(narrow, &status)) facts->startSize = status.size;
  }

  const std::string sideFile = narrow + ".h265";
  const std::string secondSideFile = narrow + ".txt";
  bool verdict = false;
  // Side files of an earlier run go first; a file that is not there is no failure.
  kernel::DeleteFileNarrow(sideFile);
  kernel::DeleteFileNarrow(secondSideFile);

  // The recording's fingerprint is taken from the bytes the walk reads anyway, digested on a thread
  // of its own, so that the recording is read once.
  std::unique_ptr<CBackgroundSha256> hash;
  std::int64_t hashed = 0;
  if (facts != nullptr) {
    hash = std::make_unique<CBackgroundSha256>();
    reader.SetByteSink([&hash, &hashed](const std::uint8_t* data, std::size_t size) {
      hash->Update(data, size);
      hashed += static_cast<std::int64_t>(size);
    });
  }
  if (!reader.OpenTQVFile(narrow.c_str())) {
    std::printf("[%s:%d]: Open %s failed!\n\n", kProbeName, 569, shown.c_str());
    // Not a recording, but a file all the same: its fingerprint still goes on record.
    if (facts != nullptr) {
      hash.reset();
      const int fd = kernel::OpenForReading(narrow);
      if (fd >= 0) {
        std::int64_t size = 0;
        facts->sha256 = Sha256OfFd(fd, &size);
        if (!facts->sha256.empty()) facts->size = size;
        kernel::CloseReadFile(fd);
      }
    }
    return verdict;
  }
  bool writeFailed = false;
  bool created = false;
  bool stopped = false;
  const auto stopRequested = [dialog] { return dialog != nullptr && dialog->ProbeStopRequested(); };
  verdict = ExtractStream(reader, sideFile, &writeFailed, &created, stopRequested, &stopped, facts);
  if (facts != nullptr) facts->oversizedRecord = reader.HitOversizedRecord();
  if (facts != nullptr && !stopped) {
    // Bytes after the last record the walk took (a zero-length record, a broken one) belong to
    // the file too.
    if (reader.ReadRestIntoSink()) {
      facts->sha256 = hash->HexDigest();
      if (!facts->sha256.empty()) facts->size = hashed;
    }
  }
  reader.CloseTQVFile();
  // A stopped probe leaves no partial side file behind.
  if (stopped) {
    kernel::DeleteFileNarrow(sideFile);
    std::printf("[%s:%d]: Stopped, %s removed.\n\n", kProbeName, 575,
                kernel::EscapeControls(sideFile).c_str());
    return false;
  }
  if (sideFileWritten != nullptr) *sideFileWritten = created && !writeFailed;
  // A side file that fell short must not be taken for the whole stream by a converter. One that
  // could not be created at all (a name past the file system's limit) is not there to remove.
  if (writeFailed) {
    kernel::DeleteFileNarrow(sideFile);
    std::printf("[%s:%d]: Write %s failed, side file removed.\n\n", kProbeName, 578,
                kernel::EscapeControls(sideFile).c_str());
  }
  return verdict;
}
