/*
 * Finds the converters from the tool folder and builds each command twice from the same paths: as
 * traced text and as the argument vector.
 */
#include "conversion/ConverterCommand.h"

#include "kernel/path.h"

std::wstring ToolFolderOf(const std::wstring& executablePath) {
  const auto slash = executablePath.find_last_of(kernel::kWidePathSeparators);
  // With no separator, as in "recmorph", the folder is empty rather than the whole path.
  return slash == std::wstring::npos ? std::wstring() : executablePath.substr(0, slash);
}

std::wstring ClipRemuxerPathIn(const std::wstring& toolFolder) {
  return kernel::ProgramPathIn(toolFolder, L"ClipRemuxer");
}

std::wstring FindFfmpeg(const std::wstring& toolFolder) {
  return kernel::FindProgram(toolFolder, L"ffmpeg");
}

ConverterCommand BuildFfmpegCommand(const std::wstring& ffmpegPath, const std::wstring& sideFile,
                                    const std::wstring& outputPath) {
  ConverterCommand c;
  // The empty-then-quoted concatenation leaves two spaces after -i; this text is only traced, so
  // the quoting never reaches ffmpeg.
  c.commandLine = ffmpegPath + L" -i " + L" \"" + sideFile + L"\"" + L" \"" + outputPath + L"\" -y";
  c.argv = {ffmpegPath, L"-i", sideFile, outputPath, L"-y"};
  return c;
}

ConverterCommand BuildClipRemuxerCommand(const std::wstring& clipRemuxerPath,
                                         const std::wstring& recordingPath,
                                         const std::wstring& outputPath) {
  ConverterCommand c;
  c.commandLine = clipRemuxerPath + L" \"" + recordingPath + L"\" \"" + outputPath + L"\"";
  c.argv = {clipRemuxerPath, recordingPath, outputPath};
  return c;
}
