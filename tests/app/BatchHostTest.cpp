// The batch command without a batch: how log lines are written, how files join the list, and the
// usage errors of the command line.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/BatchHost.h"
#include "filelist/ProcessLocale.h"

namespace {

std::string Written(const std::wstring& line) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  CBatchHost::WriteLogLine(out, line);
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

int ExitStatusOf(const std::string& arguments) {
  const std::string command = std::string("'") + RECMORPH_EXE + "' " + arguments + " 2>/dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(BatchHostTest, WritesLogLinesAsUtf8WithoutTheirTrailingLineEndControlsEscaped) {
  struct Case {
    std::wstring line;
    std::string written;
  };
  const Case cases[] = {
      {L"2026-12-11 10:00:00.0042转码服务启动...", "2026-12-11 10:00:00.0042转码服务启动...\n"},
      {L"错误信息:bad input\r\n", "错误信息:bad input\n"},
      {L"lf only\n", "lf only\n"},
      {L"inner\r\nkept\r\n", "inner\\r\\nkept\n"},
      {L"cr only\r", "cr only\\r\n"},
      // A name's control characters are shown escaped: the line stays one line of output.
      {L"转码任务[new\nline\t\x1b[2J.tqv]结束.\n", "转码任务[new\\nline\\t\\x1b[2J.tqv]结束.\n"},
      {L"", "\n"},
      {std::wstring(L"lone ") + wchar_t(0xD800), "lone \xEF\xBF\xBD\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Written(c.line), c.written);
}

// One batch holds each file name once (without regard to case); a name listed already goes to
// the first later batch without it, and only the very same path is not listed again.
TEST(BatchHostTest, AddsEachFileNameOncePerBatchWithItsFolder) {
  SetProcessLocale();
  CBatchHost host(stdout);
  EXPECT_TRUE(host.AddRecordingPath(L"/rec/a.tqv"));
  EXPECT_TRUE(host.AddRecordingPath(L"/rec/录像.TQV"));
  EXPECT_TRUE(host.AddRecordingPath(L"/other/A.TQV"));
  EXPECT_TRUE(host.AddRecordingPath(L"/third/a.tqv"));
  EXPECT_TRUE(host.AddRecordingPath(L"/rec/录像.tqv"));
  EXPECT_FALSE(host.AddRecordingPath(L"/other/A.TQV"));
  EXPECT_FALSE(host.AddRecordingPath(L"/rec/"));
  EXPECT_EQ(host.BatchCount(), 3);
  const std::vector<std::wstring> rows{L"a.tqv", L"录像.TQV", L"A.TQV", L"录像.tqv", L"a.tqv"};
  ASSERT_EQ(host.RowCount(), static_cast<int>(rows.size()));
  for (int i = 0; i < host.RowCount(); ++i) {
    EXPECT_EQ(host.RowName(i), rows[i]) << i;
    EXPECT_EQ(host.RowStatus(i), L"×") << i;
  }
}

TEST(BatchCommandTest, UsageErrorsExitWithTwo) {
  EXPECT_EQ(ExitStatusOf("--batch"), 2);
  EXPECT_EQ(ExitStatusOf("--batch ''"), 2);
  EXPECT_EQ(ExitStatusOf("--no-such-option"), 2);
  EXPECT_EQ(ExitStatusOf("--version extra"), 2);  // a bare FILE opens the window instead
}

TEST(BatchCommandTest, TheDialogWithoutADisplaySaysSoInsteadOfAborting) {
  // Standard error comes through the pipe; standard output must stay empty.
  const std::string command =
      std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '") + RECMORPH_EXE +
      "' 2>&1 >/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string said;
  char buffer[512];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) said.append(buffer, n);
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(said,
            "recmorph: no display to open the dialog on; use --batch FILE... to convert without "
            "a window\n");
}
