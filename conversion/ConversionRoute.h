// IConversionRoute: how one recording becomes one output. The batch worker's row loop knows no
// route by name; every decision in which two ways of converting differ is a call below.
//
// Today there are two routes, each a class of its own:
//   CClipRemuxerRoute (ClipRemuxerRoute.h)  the companion converter reads the recording and writes
//                                           the AVI, speaking the output protocol on the pipe;
//   CFfmpegRoute (FfmpegRoute.h)            an H.265 recording: ffmpeg converts the side file the
//                                           probe wrote, and the companion converter reads the
//                                           AVI back.
// Which route a row takes is decided in one place, ChooseRoute (RouteChoice.h); adding a route is
// adding a class here and a line there.
//
// The row loop calls a route in this order; it stops at the first step that ends the row:
//   1. CheckBeforeLaunch   may the row go this way at all?
//   2. Command             traced as "Run: <command line>"
//   3. KeepEarlierOutput   the output's earlier content is made safe
//   -- the loop launches Command() with the standard handles SpeaksProtocol() implies, waits for
//      the converter and decides from its exit code, its error reports and a stop whether it
//      succeeded --
//   4. CheckOutput         only for a converter that succeeded: is the output sound?
//   5. Finish              always, once, whatever happened after the route was chosen
// ReportName and SpeaksProtocol may be asked at any time.
//
// Threads and ownership: the chooser makes one route object per row, on the batch worker's
// thread; the worker owns it, calls every member on its own thread and destroys it when the row
// has ended. A route holds the paths it was made with (recording, output, its own work files) and
// owns the files it makes (a side file, a moved-aside earlier output) until Finish.
#pragma once

#include <string>

#include "conversion/AviFacts.h"
#include "conversion/ConverterCommand.h"

class CRunningConverter;

// One row as a route sees it.
struct RouteRow {
  std::wstring name;       // the row's file name, as log lines and reasons show it
  std::wstring recording;  // the recording's path; only ever read
  std::wstring output;     // the path the output is written to
};

// A route's verdict on an output after its converter succeeded.
struct OutputCheck {
  bool sound = false;  // the output counts: the row may become "√"
  AviFacts facts;      // what the read-back found, for the report; facts.failure when not sound
  // The row's whole reason when the output is not sound for a cause other than the read-back (the
  // recording changed during the conversion); empty: the reason is "校验:" + facts.failure.
  std::wstring reason;
};

class IConversionRoute {
 public:
  virtual ~IConversionRoute() = default;

  // The report's `route` text for a row that took this route: "ClipRemuxer" or "ffmpeg".
  virtual std::wstring ReportName() const = 0;

  // Step 1. Empty when the row can be converted this way; otherwise the reason it fails with
  // ("无法写入视频流文件<name>.h265" when the side file the converter needs is missing or short).
  // The loop does not fail a row on this step while a stop is pending: the stop ends it instead.
  virtual std::wstring CheckBeforeLaunch() = 0;

  // Step 2. The converter to launch: the traced command line and the argument vector.
  virtual ConverterCommand Command() const = 0;

  // Whether the converter speaks the output protocol. True: its standard input, output and error
  // are the engine's pipe; the output reader turns its lines into statuses, error reports (which
  // fail the row) and facts of its output (handed to CheckOutput); the worker lets the reader catch
  // up before it decides the row. False: all three are the null device and nothing it says counts.
  virtual bool SpeaksProtocol() const = 0;

  // Step 3. Makes an earlier output safe before the converter may touch it: either puts back what
  // an earlier run left moved aside (a converter that writes a temporary file and renames it
  // itself), or also moves the earlier output aside until Finish (a converter that writes the
  // output's own name). False when the earlier output could not be kept: the converter must not
  // start, and the row fails with "无法移开原有的输出文件".
  virtual bool KeepEarlierOutput() = 0;

  // Step 4. Checks the output of a converter that ended with exit code 0, no error report and no
  // stop. said holds the facts the converter reported of its output itself (empty unless
  // SpeaksProtocol()). A route that reads the output back runs the reader through converter, so
  // that a stop ends it like the conversion (facts.failure "已停止" then). Not sound: the row fails
  // with the reason "校验:" + facts.failure, or with reason when the route gives one.
  virtual OutputCheck CheckOutput(CRunningConverter& converter, const AviFacts& said) = 0;

  // Step 5. Settles the row's files: on success the moved-aside earlier output is dropped; on
  // failure what the converter wrote is removed and the earlier output put back; either way the
  // route's work files (a side file) are removed where the route removes them. Called exactly once
  // for every route the chooser made, also when an earlier step ended the row, before the row's
  // end line ("转码任务[<name>]结束.") where it has one.
  virtual void Finish(bool succeeded) = 0;
};
