// The batch report read back by real parsers (python3's csv and json modules): every field comes
// back as written, awkward texts included; a report that cannot be written says so and names its
// path, and an earlier report stays whole.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/BatchReport.h"
#include "kernel/text_conv.h"

namespace {

namespace fs = std::filesystem;

// Parses the report with python3 and prints, per row, its fields as a JSON list in column order
// (JSON values turned to text as CSV holds them: null as "", true as "true").
const char kReadBack[] = R"PY(
import csv, json, sys
path = sys.argv[1]
cols = ["recording", "recording_size", "recording_sha256", "route", "avi", "avi_size",
        "avi_sha256", "codec", "frames", "duration_s", "start", "end", "status", "skipped",
        "reason"]
def text(v):
    if v is None: return ""
    if v is True: return "true"
    if v is False: return "false"
    if isinstance(v, float): return "%.3f" % v
    return str(v)
if path.endswith(".csv"):
    with open(path, newline="", encoding="utf-8") as f:
        reader = csv.DictReader(f)
        assert reader.fieldnames == cols, reader.fieldnames
        rows = [[r[c] for c in cols] for r in reader]
else:
    with open(path, encoding="utf-8") as f:
        doc = json.load(f)
    rows = [[text(r[c]) for c in cols] for r in doc["rows"]]
print(json.dumps(rows, ensure_ascii=True))
)PY";

// Writes the script to a fixed name in the temp folder and runs python3 with stderr joined to
// stdout, so an assertion failure or traceback becomes the returned text and shows in the
// mismatch. If popen fails the result is empty, which never equals Expected().
std::string ReadBack(const std::string& path) {
  const std::string script = (fs::temp_directory_path() / "rm_report_read.py").string();
  std::ofstream(script) << kReadBack;
  std::string out;
  FILE* p = ::popen(("python3 '" + script + "' '" + path + "' 2>&1").c_str(), "r");
  if (p == nullptr) return out;
  // fgets takes at most 4095 bytes per call, and the loop joins the pieces, so output of any
  // length comes back whole.
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
  ::pclose(p);
  return out;
}

// The first row has every field filled. The failed row's names hold a comma, double quotes and a
// newline, and its sizes, hashes, codec, frames and duration are unset. The skipped row has only
// names and status.
std::vector<BatchReportRow> SampleRows() {
  BatchReportRow converted;
  converted.recording = L"/rec/cam01.tqv";
  converted.recordingSize = 123456;
  converted.recordingSha256 = std::string(64, 'a');
  converted.route = L"ClipRemuxer";
  converted.avi = L"/rec/cam01.avi";
  converted.aviSize = 65432;
  converted.aviSha256 = std::string(64, 'b');
  converted.codec = "H264";
  converted.frames = 50;
  // The read-back turns a JSON float into 2.000 through %.3f, and CSV text is compared as written,
  // so both formats must carry three decimals here.
  converted.durationSeconds = 2;
  converted.start = L"2026-12-12 15:00:00.0001";
  converted.end = L"2026-12-12 15:00:01.0002";
  converted.status = L"√";

  BatchReportRow failed;
  failed.recording = L"/rec/摄像机, \"二号\"\n.tqv";
  failed.route = L"ffmpeg";
  failed.avi = L"/rec/摄像机, \"二号\"\n.avi";
  failed.start = L"2026-12-12 15:00:02.0003";
  failed.end = L"2026-12-12 15:00:03.0004";
  failed.status = L"×";
  failed.reason = L"校验:帧数不符(索引49帧,应为50帧)";

  BatchReportRow skipped;
  skipped.recording = L"/rec/done.tqv";
  skipped.avi = L"/rec/done.avi";
  skipped.status = L"√";
  skipped.skipped = true;
  return {converted, failed, skipped};
}

// The rows as the read-back prints them.
std::string Expected() {
  return "[[\"/rec/cam01.tqv\", \"123456\", \"" + std::string(64, 'a') +
         "\", \"ClipRemuxer\", \"/rec/cam01.avi\", \"65432\", \"" + std::string(64, 'b') +
         "\", \"H264\", \"50\", \"2.000\", \"2026-12-12 15:00:00.0001\", "
         "\"2026-12-12 15:00:01.0002\", \"\\u221a\", \"false\", \"\"], "
         "[\"/rec/\\u6444\\u50cf\\u673a, \\\"\\u4e8c\\u53f7\\\"\\n.tqv\", \"\", \"\", \"ffmpeg\", "
         "\"/rec/\\u6444\\u50cf\\u673a, \\\"\\u4e8c\\u53f7\\\"\\n.avi\", \"\", \"\", \"\", \"\", "
         "\"\", \"2026-12-12 15:00:02.0003\", \"2026-12-12 15:00:03.0004\", \"\\u00d7\", "
         "\"false\", \"\\u6821\\u9a8c:\\u5e27\\u6570\\u4e0d\\u7b26(\\u7d22\\u5f1549\\u5e27,"
         "\\u5e94\\u4e3a50\\u5e27)\"], "
         "[\"/rec/done.tqv\", \"\", \"\", \"\", \"/rec/done.avi\", \"\", \"\", \"\", \"\", \"\", "
         "\"\", \"\", \"\\u221a\", \"true\", \"\"]]\n";
}

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in XXXXXX in place, giving each test its own new folder.
    std::string pattern = (fs::temp_directory_path() / "rmreport_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
  }
  // Write permission is restored first because one test leaves the folder read-only, and
  // remove_all could not delete its entries otherwise.
  void TearDown() override {
    ::chmod(m_dir.c_str(), 0700);
    fs::remove_all(m_dir);
  }
  std::string m_dir;
};

TEST_F(ReportTest, BothFormatsParseBackToTheRowsWritten) {
  // The upper-case .JSON must still select JSON. The read-back parses any name not ending in .csv
  // as JSON, so CSV text at that path would not give Expected().
  for (const char* name : {"batch.csv", "batch.JSON"}) {
    SCOPED_TRACE(name);
    const std::string path = m_dir + "/" + name;
    std::string error;
    ASSERT_TRUE(CBatchReport::Save(kernel::NarrowToWide(path), SampleRows(), &error)) << error;
    EXPECT_EQ(ReadBack(path), Expected());
  }
  // Nothing but the two reports is left in the folder.
  int files = 0;
  // Exactly the two reports remain, so Save leaves no temporary file beside them.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_dir)) ++files;
  EXPECT_EQ(files, 2);
  // An empty batch still gives a header row, and an empty list.
  const std::string csv = CBatchReport::ToCsv({});
  EXPECT_EQ(csv.substr(0, 27), "recording,recording_size,re");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1);
  EXPECT_EQ(CBatchReport::ToJson({}), "{\n  \"rows\": []\n}\n");
}

TEST_F(ReportTest, AReportThatCannotBeWrittenNamesItsPathAndKeepsTheEarlierOne) {
  std::string error;
  EXPECT_FALSE(
      CBatchReport::Save(kernel::NarrowToWide(m_dir + "/batch.txt"), SampleRows(), &error));
  // An unknown extension is refused with the path in the message.
  EXPECT_EQ(error,
            "cannot write the report " + m_dir + "/batch.txt: its name must end in .csv or .json");
  EXPECT_FALSE(CBatchReport::Save(kernel::NarrowToWide(m_dir + "/no/such/folder/batch.csv"),
                                  SampleRows(), &error));
  // The text after the colon is the system's error text for the missing folder.
  EXPECT_EQ(error, "cannot write the report " + m_dir +
                       "/no/such/folder/batch.csv: No such file or directory");

  const std::string earlier = m_dir + "/batch.json";
  std::ofstream(earlier) << "earlier";
  // Root ignores folder permissions, so this case runs only for other users. 0500 keeps the folder
  // readable but lets no file be created in it.
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(m_dir.c_str(), 0500), 0);
    EXPECT_FALSE(CBatchReport::Save(kernel::NarrowToWide(earlier), SampleRows(), &error));
    EXPECT_NE(error.find(earlier), std::string::npos);
    ::chmod(m_dir.c_str(), 0700);
  }
  // A folder standing where the report should go: the rename fails, the temporary file goes.
  fs::create_directory(m_dir + "/taken.csv");
  EXPECT_FALSE(
      CBatchReport::Save(kernel::NarrowToWide(m_dir + "/taken.csv"), SampleRows(), &error));
  EXPECT_EQ(error, "cannot write the report " + m_dir + "/taken.csv: Is a directory");
  // The two entries are the earlier batch.json and the taken.csv folder, so the temporary file was
  // removed after the failed rename.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 2);
  // The earlier report still reads earlier after every failed save.
  std::ifstream in(earlier);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "earlier");
}

}  // namespace
