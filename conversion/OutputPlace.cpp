/*
 * Checks a row's output path against its recording and against what stands at that path, answering
 * a refusal reason or an empty string.
 */
#include "conversion/OutputPlace.h"

#include "kernel/file_identity.h"
#include "kernel/file_kind.h"
#include "kernel/text_conv.h"

std::wstring CheckOutputPlace(const std::wstring& recording, const std::wstring& output) {
  const auto narrowOutput = kernel::WideToNarrow(output);
  const auto narrowRecording = kernel::WideToNarrow(recording);
  // An output path with no narrow form passes unchecked; a recording with no narrow form only
  // skips the same-file test.
  if (!narrowOutput) return std::wstring();
  if (narrowRecording && kernel::IsSameFile(*narrowRecording, *narrowOutput)) {
    return L"输出文件不能是录像文件本身";
  }
  switch (kernel::KindOfPath(*narrowOutput)) {
    case kernel::FileKind::kFolder:
      return L"输出路径是一个文件夹";
    case kernel::FileKind::kOther:
      return L"输出路径不是普通文件";
    case kernel::FileKind::kMissing:
    case kernel::FileKind::kRegular:
      break;
  }
  return std::wstring();
}
