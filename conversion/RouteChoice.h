// Where the batch worker learns which route a row takes: the converters a batch may use, and the
// one place that picks a route for a row.
//
// Adding a route is adding its class (ConversionRoute.h) and the line in ChooseRoute that picks it.
// Whether the codec probe runs at all, and which paths a route writes (a side file, a moved-aside
// output), are decided here, not in the row loop.
//
// Worker thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "conversion/ConversionRoute.h"
#include "recording/RecordingFacts.h"

class CProbeTarget;

// The converters of one batch, looked for once at its start.
struct ConverterTools {
  std::wstring clipRemuxer;
  std::wstring ffmpeg;
};

// Finds both converters for the tool folder and traces them ("ClipRemuxer: %s\n", then
// "FFMpeg: %s\n").
ConverterTools FindConverterTools(const std::wstring& toolFolder);

// A row's route and what was learned of its recording on the way.
struct ChosenRoute {
  std::unique_ptr<IConversionRoute> route;  // never null
  RecordingFacts recording;  // the probe's facts (size, SHA-256, pictures); unknown without one
};

// Picks the route of one row: runs the codec probe on the recording (which writes the side file
// and may be cut short by a stop, see CProbeTarget), traces "%s H265 tqv.\n" for an H.265
// recording and makes its CFfmpegRoute; any other recording, one the probe could not read included,
// gets a CClipRemuxerRoute.
ChosenRoute ChooseRoute(CProbeTarget& probe, const ConverterTools& tools, const RouteRow& row);

// The chooser the worker calls for every row it converts: ChooseRoute unless the host set another
// (CConversionContext::SetRouteChooser; tests hand in routes of their own).
using RouteChooser = std::function<ChosenRoute(CProbeTarget& probe, const ConverterTools& tools,
                                               const RouteRow& row)>;
