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

class CFfmpegRoute : public IConversionRoute {
 public:
  // clipRemuxer and ffmpeg: the converters' paths. sideFile: where the probe wrote the stream;
  // sideFileWritten: whether it holds every payload. pictures: the H.265 pictures the probe
  // counted, which the AVI's index must hold.
  CFfmpegRoute(std::wstring clipRemuxer, std::wstring ffmpeg, RouteRow row, std::wstring sideFile,
               bool sideFileWritten, std::int64_t pictures);

  std::wstring ReportName() const override;
  // Refuses a side file that is missing or falls short: ffmpeg is never handed one.
  std::wstring CheckBeforeLaunch() override;
  // <ffmpeg> -i  "<side file>" "<output>" -y
  ConverterCommand Command() const override;
  bool SpeaksProtocol() const override { return false; }
  // Moves an earlier AVI aside (after putting back one an earlier run left there).
  bool KeepEarlierOutput() override;
  // Reads the AVI back with ClipRemuxer --verify, run as the running converter.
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
  const std::int64_t m_nPictures;
  COutputBackup m_backup;
};
