#include "conversion/FfmpegRoute.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "conversion/RunningConverter.h"
#include "kernel/file_delete.h"
#include "kernel/file_status.h"
#include "kernel/pipe.h"
#include "kernel/text_conv.h"

namespace {

// Runs `ClipRemuxer --verify OUTPUT --frames N` as the running converter, so that a stop ends it as
// it would end ffmpeg, and reads its one line.
AviFacts ReadBack(CRunningConverter& converter, const std::wstring& clipRemuxer,
                  const std::wstring& output, std::int64_t frames) {
  AviFacts failed;
  const std::unique_ptr<kernel::Pipe> pipe = kernel::Pipe::Create();
  if (!pipe) {
    failed.failure = "无法运行ClipRemuxer";
    return failed;
  }
  switch (converter.Launch({clipRemuxer, L"--verify", output, L"--frames", std::to_wstring(frames)},
                           kernel::StdHandles{-1, pipe->WriteFd(), -1})) {
    case CRunningConverter::LaunchResult::kStarted:
      break;
    case CRunningConverter::LaunchResult::kStopped:
      failed.failure = "已停止";
      return failed;
    case CRunningConverter::LaunchResult::kFailed:
      failed.failure = "无法运行ClipRemuxer";
      return failed;
  }
  // Read while waiting, so that the child never blocks on a full pipe.
  std::string said;
  const int exitCode = converter.WaitForExit([&] {
    std::size_t available = 0;
    char buffer[4096];
    while (pipe->Peek(available) && available > 0) {
      std::size_t got = 0;
      if (!pipe->Read(buffer, std::min(available, sizeof buffer), got)) break;
      said.append(buffer, got);
    }
  });
  if (converter.Release()) {
    failed.failure = "已停止";
    return failed;
  }
  AviFacts facts = ParseVerifyOutput(said);
  // The line and the exit status must agree: a sound file is exit 0 and "OK".
  if (facts.verified != (exitCode == 0) && facts.failure.empty()) {
    facts = AviFacts{};
    facts.failure = "无法读取校验结果";
  }
  return facts;
}

// The texts ClipRemuxer fails a recording with, for the same faults.
const std::wstring kStillWritten = L"录像文件仍在写入";
const std::wstring kOversizedRecord = L"录像文件已损坏(记录长度超过256 MiB)";
const std::wstring kLostRecords = L"录像文件已损坏(记录不完整或长度错误)";

// Whether the recording's size now differs from its size when the probe began; a recording that
// was there then and cannot be looked up now has changed too.
bool ChangedSince(const std::wstring& recording, std::int64_t startSize) {
  const auto narrow = kernel::WideToNarrow(recording);
  kernel::FileStatus now;
  if (!narrow || !kernel::GetPathStatus(*narrow, &now)) return startSize >= 0;
  return now.size != startSize;
}

}  // namespace

CFfmpegRoute::CFfmpegRoute(std::wstring clipRemuxer, std::wstring ffmpeg, RouteRow row,
                           std::wstring sideFile, bool sideFileWritten,
                           const RecordingFacts& probed)
    : m_strClipRemuxer(std::move(clipRemuxer)),
      m_strFfmpeg(std::move(ffmpeg)),
      m_row(std::move(row)),
      m_strSideFile(std::move(sideFile)),
      m_bSideFileWritten(sideFileWritten),
      m_probed(probed) {}

std::wstring CFfmpegRoute::ReportName() const {
  return L"ffmpeg";
}

std::wstring CFfmpegRoute::CheckBeforeLaunch() {
  // The size the walk hashed, and the size now, against the size before it began.
  if ((m_probed.size >= 0 && m_probed.size != m_probed.startSize) ||
      ChangedSince(m_row.recording, m_probed.startSize)) {
    return kStillWritten;
  }
  if (m_probed.oversizedRecord) return kOversizedRecord;
  if (LostRecords(m_probed)) return kLostRecords;
  if (m_bSideFileWritten) return std::wstring();
  return L"无法写入视频流文件" + m_row.name + L".h265";
}

ConverterCommand CFfmpegRoute::Command() const {
  return BuildFfmpegCommand(m_strFfmpeg, m_strSideFile, m_row.output);
}

bool CFfmpegRoute::KeepEarlierOutput() {
  return m_backup.MoveAside(m_row.output);
}

OutputCheck CFfmpegRoute::CheckOutput(CRunningConverter& converter, const AviFacts& /*said*/) {
  OutputCheck check;
  check.facts = ReadBack(converter, m_strClipRemuxer, m_row.output, m_probed.pictures);
  check.sound = check.facts.verified;
  if (check.sound && ChangedSince(m_row.recording, m_probed.startSize)) {
    check.sound = false;
    check.reason = kStillWritten;
  }
  return check;
}

void CFfmpegRoute::Finish(bool succeeded) {
  // What an ffmpeg that failed or was ended had written is no AVI: it goes, and the earlier comes
  // back.
  m_backup.Finish(succeeded);
  kernel::DeleteFileWide(m_strSideFile);
}
