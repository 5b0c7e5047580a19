/*
 * Looks up the two converters once per batch, then for each row probes the recording's codec and
 * picks an ffmpeg route for H.265 or the clip remuxer route otherwise.
 */
#include "conversion/RouteChoice.h"

#include "conversion/ClipRemuxerRoute.h"
#include "conversion/ConversionTrace.h"
#include "conversion/ConverterCommand.h"
#include "conversion/FfmpegRoute.h"
#include "recording/ProbeTarget.h"

ConverterTools FindConverterTools(const std::wstring& toolFolder) {
  ConverterTools tools;
  tools.clipRemuxer = ClipRemuxerPathIn(toolFolder);
  TraceLine("ClipRemuxer: %s\n", tools.clipRemuxer);
  tools.ffmpeg = FindFfmpeg(toolFolder);
  TraceLine("FFMpeg: %s\n", tools.ffmpeg);
  return tools;
}

ChosenRoute ChooseRoute(CProbeTarget& probe, const ConverterTools& tools, const RouteRow& row) {
  ChosenRoute chosen;
  bool sideFileWritten = false;
  // The probe reports whether it wrote the side file and fills chosen.recording; the ffmpeg route
  // is handed both, with the side file at the recording path plus ".h265".
  const bool h265 =
      CProbeTarget::IsTqvH265(&probe, row.recording, &sideFileWritten, &chosen.recording);
  if (h265) {
    TraceLine("%s H265 tqv.\n", row.recording);
    // The probe writes its side file beside the recording.
    chosen.route =
        std::make_unique<CFfmpegRoute>(tools.clipRemuxer, tools.ffmpeg, row,
                                       row.recording + L".h265", sideFileWritten, chosen.recording);
  } else {
    chosen.route = std::make_unique<CClipRemuxerRoute>(tools.clipRemuxer, row);
  }
  return chosen;
}
