// CBatchReport: the record of one batch, for whoever files its AVIs: one entry per row of the
// batch (skipped rows included) with the recording and the AVI, their sizes and SHA-256
// fingerprints, the route, what the read-back of the AVI found, the times and the outcome.
//
// It is written as CSV (RFC 4180: UTF-8, a header row, CR LF line ends, fields quoted where they
// hold a comma, a quote or a line end) or as JSON, chosen by the file name's extension (".csv" or
// ".json", in any case). The file is written beside its final name under a temporary name and
// renamed into place, so a reader never sees half a report and an earlier report stays whole when
// writing fails.
//
// Threads: any thread, one at a time per object. No user interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BatchReportRow {
  std::wstring recording;           // full path
  std::int64_t recordingSize = -1;  // -1: unknown
  std::string recordingSha256;      // empty: unknown
  std::wstring route;               // L"ClipRemuxer", L"ffmpeg", or empty (no converter ran)
  std::wstring avi;                 // full path of the AVI the row writes
  std::int64_t aviSize = -1;
  std::string aviSha256;
  std::string codec;  // from the read-back of the AVI; empty when there was none
  std::int64_t frames = -1;
  double durationSeconds = -1;
  std::wstring start;  // local time, as the log shows it; empty for a skipped row
  std::wstring end;
  std::wstring status;   // the row's final status: "√" or "×"
  bool skipped = false;  // the row showed "√" at batch start and was not converted again
  std::wstring reason;   // why the row failed; empty otherwise
};

class CBatchReport {
 public:
  enum class Format { kUnknown, kCsv, kJson };

  // The format a file name's extension asks for.
  static Format FormatOf(const std::wstring& path);

  // The report as text, in the given format (UTF-8).
  static std::string ToCsv(const std::vector<BatchReportRow>& rows);
  static std::string ToJson(const std::vector<BatchReportRow>& rows);

  // Writes rows to path in the format its extension names. False with *error (UTF-8, naming the
  // path) when the extension names no format or the file could not be written whole; an earlier
  // file at path is then left as it was.
  static bool Save(const std::wstring& path, const std::vector<BatchReportRow>& rows,
                   std::string* error);
};
