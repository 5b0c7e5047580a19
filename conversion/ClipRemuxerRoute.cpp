#include "conversion/ClipRemuxerRoute.h"

#include <utility>

#include "conversion/OutputBackup.h"
#include "kernel/file_status.h"
#include "kernel/text_conv.h"

CClipRemuxerRoute::CClipRemuxerRoute(std::wstring clipRemuxer, RouteRow row)
    : m_strClipRemuxer(std::move(clipRemuxer)), m_row(std::move(row)) {}

std::wstring CClipRemuxerRoute::ReportName() const {
  return L"ClipRemuxer";
}

std::wstring CClipRemuxerRoute::CheckBeforeLaunch() {
  return std::wstring();
}

ConverterCommand CClipRemuxerRoute::Command() const {
  return BuildClipRemuxerCommand(m_strClipRemuxer, m_row.recording, m_row.output);
}

bool CClipRemuxerRoute::KeepEarlierOutput() {
  COutputBackup::RestoreLeftover(m_row.output);
  return true;
}

OutputCheck CClipRemuxerRoute::CheckOutput(CRunningConverter& /*converter*/, const AviFacts& said) {
  OutputCheck check;
  check.facts = said;
  // ClipRemuxer reads its AVI back before it renames it into place and says what it found. An exit
  // without those facts (a broken install) proves nothing of the file at the output path, which
  // may be an earlier run's.
  if (!said.verified || said.sha256.empty()) {
    check.facts.failure = "没有读回输出文件的结果";
    return check;
  }
  const auto narrow = kernel::WideToNarrow(m_row.output);
  kernel::FileStatus status;
  if (!narrow || !kernel::GetPathStatus(*narrow, &status) ||
      status.kind != kernel::FileKind::kRegular) {
    check.facts.failure = "没有输出文件";
    return check;
  }
  if (status.size != said.size) {
    check.facts.failure = "输出文件与读回的结果不符";
    return check;
  }
  check.sound = true;
  return check;
}

void CClipRemuxerRoute::Finish(bool /*succeeded*/) {}
