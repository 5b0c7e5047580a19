#include "conversion/FfmpegRoute.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "conversion/RunningConverter.h"
#include "kernel/file_delete.h"
#include "kernel/pipe.h"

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

}  // namespace

CFfmpegRoute::CFfmpegRoute(std::wstring clipRemuxer, std::wstring ffmpeg, RouteRow row,
                           std::wstring sideFile, bool sideFileWritten, std::int64_t pictures)
    : m_strClipRemuxer(std::move(clipRemuxer)),
      m_strFfmpeg(std::move(ffmpeg)),
      m_row(std::move(row)),
      m_strSideFile(std::move(sideFile)),
      m_bSideFileWritten(sideFileWritten),
      m_nPictures(pictures) {}

std::wstring CFfmpegRoute::ReportName() const {
  return L"ffmpeg";
}

std::wstring CFfmpegRoute::CheckBeforeLaunch() {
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
  check.facts = ReadBack(converter, m_strClipRemuxer, m_row.output, m_nPictures);
  check.sound = check.facts.verified;
  return check;
}

void CFfmpegRoute::Finish(bool succeeded) {
  // What an ffmpeg that failed or was ended had written is no AVI: it goes, and the earlier comes
  // back.
  m_backup.Finish(succeeded);
  kernel::DeleteFileWide(m_strSideFile);
}
