// CClipRemuxerRoute: a recording that is not H.265 is handed whole to the companion converter.
//
// ClipRemuxer reads the recording and writes the AVI under a temporary name, reads it back and
// renames it into place itself, so an earlier AVI stays whole until the new one is sound. It
// speaks the output protocol on the pipe: its progress, its error reports and the facts of the AVI
// it read back ("@@[cv]=" lines) reach the row through the output reader. The side file the probe
// wrote beside the recording is not needed and stays. Report name "ClipRemuxer".
#pragma once

#include "conversion/ConversionRoute.h"

class CClipRemuxerRoute : public IConversionRoute {
 public:
  // clipRemuxer: the companion converter's path.
  CClipRemuxerRoute(std::wstring clipRemuxer, RouteRow row);

  std::wstring ReportName() const override;
  // Never refuses a row: ClipRemuxer reports its own errors.
  std::wstring CheckBeforeLaunch() override;
  // <ClipRemuxer> "<recording>" "<output>"
  ConverterCommand Command() const override;
  bool SpeaksProtocol() const override { return true; }
  // Puts back an AVI that an earlier run on the other route left moved aside; never fails.
  bool KeepEarlierOutput() override;
  // The facts ClipRemuxer said of its AVI. Sound only when it said them (a description and a
  // SHA-256) and a regular file of the size it described stands at the output path; otherwise
  // facts.failure is "没有读回输出文件的结果", "没有输出文件" or "输出文件与读回的结果不符".
  OutputCheck CheckOutput(CRunningConverter& converter, const AviFacts& said) override;
  // Nothing to settle: ClipRemuxer removes its own temporary file.
  void Finish(bool succeeded) override;

 private:
  const std::wstring m_strClipRemuxer;
  const RouteRow m_row;
};
