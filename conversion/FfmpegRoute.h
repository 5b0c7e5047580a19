// CFfmpegRoute: an H.265 recording is converted by ffmpeg from the raw stream the probe wrote.
//
// The probe writes every frame's payload into the side file beside the recording; ffmpeg converts
// that file, with the null device for its standard handles (nothing reads what it says), straight
// to the output's own name. So the earlier AVI is moved aside under a hidden name before ffmpeg
// starts and put back unless the new one is sound (COutputBackup). ffmpeg's AVI is sound when
// `ClipRemuxer --verify OUTPUT --frames N` reads it back and finds every picture the probe
// counted; that read-back also gives the report's facts of the AVI. The side file is removed
// afterwards, whatever happened. Report name "ffmpeg".
#pragma once

#include <cstdint>

#include "conversion/ConversionRoute.h"
#include "conversion/OutputBackup.h"
#include "recording/RecordingFacts.h"

class CFfmpegRoute : public IConversionRoute {
 public:
  // clipRemuxer and ffmpeg: the converters' paths. sideFile: where the probe wrote the stream;
  // sideFileWritten: whether it holds every payload. probed: what the probe read of the recording;
  // its pictures are the H.265 pictures the AVI's index must hold.
  CFfmpegRoute(std::wstring clipRemuxer, std::wstring ffmpeg, RouteRow row, std::wstring sideFile,
               bool sideFileWritten, const RecordingFacts& probed);

  std::wstring ReportName() const override;
  // Judges what the probe read by the rules ClipRemuxer applies to its own read, with its texts,
  // so that ffmpeg is never handed a stream that is not the whole recording:
  //   "录像文件仍在写入"                      the recording's size changed since the probe began
  //   "录像文件已损坏(记录长度超过256 MiB)"   the walk ended at a record longer than any frame
  //   "录像文件已损坏(记录不完整或长度错误)"  the walk lost records (LostRecords)
  // and refuses a side file that is missing or falls short.
  std::wstring CheckBeforeLaunch() override;
  // <ffmpeg> -i  "<side file>" "<output>" -y
  ConverterCommand Command() const override;
  bool SpeaksProtocol() const override { return false; }
  // Moves an earlier AVI aside (after putting back one an earlier run left there).
  bool KeepEarlierOutput() override;
  // Reads the AVI back with ClipRemuxer --verify, run as the running converter. A recording whose
  // size changed since the probe began is not sound either (reason "录像文件仍在写入"): the AVI
  // would miss its end.
  OutputCheck CheckOutput(CRunningConverter& converter, const AviFacts& said) override;
  // Drops or puts back the earlier AVI (removing what ffmpeg wrote on failure), then removes the
  // side file.
  void Finish(bool succeeded) override;

 private:
  const std::wstring m_strClipRemuxer;
  const std::wstring m_strFfmpeg;
  const RouteRow m_row;
  const std::wstring m_strSideFile;
  const bool m_bSideFileWritten;
  const RecordingFacts m_probed;
  COutputBackup m_backup;
};
