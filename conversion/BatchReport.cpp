/*
 * Turns the batch's rows into a CSV or JSON report, picked by the path's extension, and saves it
 * by writing a temporary file beside the target and moving it over the target. Both formats take
 * column names from kColumns and build each row's values in that same order. A negative number
 * becomes an empty CSV field or a JSON null. An empty text becomes null as well, except recording,
 * avi and status, which are always strings. Save removes the temporary file whenever writing,
 * closing or moving fails, and puts the reason into *error when one is given.
 */
#include "conversion/BatchReport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <random>

#include "kernel/file_delete.h"
#include "kernel/file_move.h"
#include "kernel/file_write.h"
#include "kernel/path.h"
#include "kernel/text_conv.h"

namespace {

// Text for the report: always valid UTF-8 (bytes of a name that are not UTF-8 show as U+FFFD).
std::string Utf8(const std::wstring& text) {
  return kernel::WideToNarrowLossy(text);
}

std::string Number(std::int64_t value) {
  // Any negative value means the number is not known, and it gives an empty string.
  return value < 0 ? std::string() : std::to_string(value);
}

std::string Seconds(double value) {
  if (value < 0) return {};
  char text[32];
  // Three decimals: 2.0 becomes "2.000".
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

std::string CsvField(const std::string& text) {
  // Quotes are added only when needed; a"b,c becomes "a""b,c" with the inner quote doubled.
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string JsonNumberOrNull(const std::string& number) {
  return number.empty() ? "null" : number;
}
std::string JsonTextOrNull(const std::string& text) {
  return text.empty() ? "null" : JsonString(text);
}

// The order must match the fields array in ToCsv and the values array in ToJson, since index i
// pairs a column name with its value.
const char* const kColumns[] = {
    "recording", "recording_size", "recording_sha256", "route", "avi", "avi_size", "avi_sha256",
    "codec",     "frames",         "duration_s",       "start", "end", "status",   "skipped",
    "reason"};

}  // namespace

CBatchReport::Format CBatchReport::FormatOf(const std::wstring& path) {
  const std::wstring name = kernel::FileNameOf(path);
  const std::size_t dot = name.rfind(L'.');
  if (dot == std::wstring::npos) return Format::kUnknown;
  std::wstring ext = name.substr(dot);
  // The extension after the last dot is compared without regard to case: "Report.JSON" gives
  // kJson, "a.csv.json" gives kJson, and "report" gives kUnknown.
  for (wchar_t& c : ext) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  if (ext == L".csv") return Format::kCsv;
  if (ext == L".json") return Format::kJson;
  return Format::kUnknown;
}

std::string CBatchReport::ToCsv(const std::vector<BatchReportRow>& rows) {
  std::string out;
  for (std::size_t i = 0; i < std::size(kColumns); ++i) {
    if (i > 0) out += ',';
    out += kColumns[i];
  }
  out += "\r\n";
  for (const BatchReportRow& row : rows) {
    const std::string fields[] = {Utf8(row.recording), Number(row.recordingSize),
                                  row.recordingSha256, Utf8(row.route),
                                  Utf8(row.avi),       Number(row.aviSize),
                                  row.aviSha256,       row.codec,
                                  Number(row.frames),  Seconds(row.durationSeconds),
                                  Utf8(row.start),     Utf8(row.end),
                                  Utf8(row.status),    row.skipped ? "true" : "false",
                                  Utf8(row.reason)};
    for (std::size_t i = 0; i < std::size(fields); ++i) {
      if (i > 0) out += ',';
      out += CsvField(fields[i]);
    }
    out += "\r\n";
  }
  return out;
}

std::string CBatchReport::ToJson(const std::vector<BatchReportRow>& rows) {
  std::string out = "{\n  \"rows\": [";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const BatchReportRow& row = rows[r];
    const std::string values[] = {JsonString(Utf8(row.recording)),
                                  JsonNumberOrNull(Number(row.recordingSize)),
                                  JsonTextOrNull(row.recordingSha256),
                                  JsonTextOrNull(Utf8(row.route)),
                                  JsonString(Utf8(row.avi)),
                                  JsonNumberOrNull(Number(row.aviSize)),
                                  JsonTextOrNull(row.aviSha256),
                                  JsonTextOrNull(row.codec),
                                  JsonNumberOrNull(Number(row.frames)),
                                  JsonNumberOrNull(Seconds(row.durationSeconds)),
                                  JsonTextOrNull(Utf8(row.start)),
                                  JsonTextOrNull(Utf8(row.end)),
                                  JsonString(Utf8(row.status)),
                                  row.skipped ? "true" : "false",
                                  JsonTextOrNull(Utf8(row.reason))};
    // Only rows after the first are preceded by a comma.
    out += r ? ",\n    {" : "\n    {";
    for (std::size_t i = 0; i < std::size(values); ++i) {
      if (i > 0) out += ", ";
      out += JsonString(kColumns[i]);
      out += ": ";
      out += values[i];
    }
    out += "}";
  }
  // With no rows the array closes at once as "[]".
  out += rows.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

bool CBatchReport::Save(const std::wstring& path, const std::vector<BatchReportRow>& rows,
                        std::string* error) {
  auto fail = [&](const std::string& why) {
    // The error text is written only when error is not null.
    if (error != nullptr) *error = "cannot write the report " + Utf8(path) + ": " + why;
    return false;
  };
  const Format format = FormatOf(path);
  if (format == Format::kUnknown) return fail("its name must end in .csv or .json");
  const std::string text = format == Format::kCsv ? ToCsv(rows) : ToJson(rows);

  // A temporary name in the same folder, so that the rename stays on one file system.
  const std::wstring name = kernel::FileNameOf(path);
  std::random_device random;
  const std::wstring temp =
      kernel::JoinPath(kernel::FolderOf(path), L"." + name.substr(0, 200) + L"." +
                                                   std::to_wstring(random() % 1000000) + L".tmp");
  // A path that cannot be converted is refused before any file is created.
  if (!kernel::WideToNarrow(temp)) return fail("the name cannot be encoded");
  std::FILE* file = kernel::CreateFileForWriting(temp, true);
  if (file == nullptr) return fail(std::strerror(errno));
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // errno is saved before fclose, which may change it.
  const int writeErrno = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    // When both the write and the close failed, the write's errno is reported.
    const int saved = !written ? writeErrno : errno;
    kernel::DeleteFileWide(temp);
    return fail(std::strerror(saved));
  }
  if (!kernel::MoveFileReplacingWide(temp, path)) {
    // errno is saved before DeleteFileWide can overwrite it.
    const int saved = errno;
    kernel::DeleteFileWide(temp);
    return fail(std::strerror(saved));
  }
  return true;
}
