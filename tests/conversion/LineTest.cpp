// The converter's output as lines: pieces of any size make the same lines, an overlong line is
// dropped, and the unfinished line of an ended converter does not reach the next one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "conversion/ConverterLine.h"
#include "conversion/LineAssembler.h"

namespace {

// Feeds the bytes in chunks of piece bytes, with a shorter last chunk (10 bytes by 4 gives 4, 4,
// 2). It collects each line the callback receives and writes the sum of Feed's return values to
// *count when asked.
std::vector<std::string> FeedInPieces(CLineAssembler& a, const std::string& bytes,
                                      std::size_t piece, std::size_t* count = nullptr) {
  std::vector<std::string> out;
  std::size_t n = 0;
  for (std::size_t i = 0; i < bytes.size(); i += piece) {
    n += a.Feed(bytes.data() + i, std::min(piece, bytes.size() - i),
                [&](std::string_view l) { out.emplace_back(l); });
  }
  if (count != nullptr) *count = n;
  return out;
}

TEST(LineAssembler, PiecesOfAnySizeGiveTheSameLines) {
  const std::string bytes = "@@[cv]+a>##<Progress:1\r\n\nshort\n@@[cv]-x\r\ntail";
  // Each size splits the lines and the \r\n pairs at different points. The input is 45 bytes, so
  // 100 feeds it in one piece.
  for (std::size_t piece : {1u, 2u, 3u, 7u, 100u}) {
    CLineAssembler a;
    EXPECT_EQ(
        FeedInPieces(a, bytes, piece),
        (std::vector<std::string>{"@@[cv]+a>##<Progress:1\r\n", "\n", "short\n", "@@[cv]-x\r\n"}))
        << piece;
    // "tail" has no newline and stays pending. Dropping it keeps it from prefixing the next fed
    // line.
    EXPECT_TRUE(a.HasPartial());
    a.DropPartial();
    EXPECT_FALSE(a.HasPartial());
    EXPECT_EQ(FeedInPieces(a, "@@[cv]+b>##<Progress:100\r\n", piece),
              (std::vector<std::string>{"@@[cv]+b>##<Progress:100\r\n"}));
  }
}

TEST(LineAssembler, OverlongLineIsDroppedButCounted) {
  CLineAssembler a;
  // A line of kMaxLine characters plus its newline is already too long. The expected count of 2
  // shows that Feed counts it even though it is never delivered.
  const std::string bytes = std::string(CLineAssembler::kMaxLine, 'x') + "\n" + "ok\n";
  std::size_t count = 0;
  EXPECT_EQ(FeedInPieces(a, bytes, 4096, &count), (std::vector<std::string>{"ok\n"}));
  EXPECT_EQ(count, 2u);
}

TEST(ConverterLine, Kinds) {
  const ConverterLine p = ParseConverterLine("@@[cv]+clip01>##<Progress:37\r\n");
  EXPECT_EQ(p.kind, ConverterLine::Kind::kProgress);
  EXPECT_EQ(p.name, L"clip01");
  EXPECT_EQ(p.value, L"37");
  const ConverterLine e = ParseConverterLine("@@[cv]-open failed\r\n");
  EXPECT_EQ(e.kind, ConverterLine::Kind::kError);
  EXPECT_EQ(e.message, L"open failed\r\n");
  // The prefix followed by neither '+' nor '-' is not a report.
  EXPECT_EQ(ParseConverterLine("@@[cv]\n").kind, ConverterLine::Kind::kOther);
  EXPECT_EQ(ParseConverterLine("Converting...\r\n").kind, ConverterLine::Kind::kOther);
}

using LeftoverEngine = EngineTest;

TEST_F(LeftoverEngine, UnfinishedLineOfOneConverterDoesNotMarkTheNextRow) {
  InstallStandIn("ClipRemuxer");
  WriteRecording("a.tqv", false);
  WriteRecording("b.tqv", false);
  // The output of a ends with an unterminated "@@[cv]-". If that piece were carried into b's
  // output, b's first line would parse as an error report and b's row would fail.
  WriteScript("a.tqv", "write RIFF\nfacts\nout @@[cv]+a>##<Progress:100\\r\\n@@[cv]-\nexit 0\n");
  WriteScript("b.tqv", "out @@[cv]+b>##<Progress:100\\r\\n\n");
  m_host.AddRow(L"a.tqv", RecFolderW());
  m_host.AddRow(L"b.tqv", RecFolderW());
  RunBatch();
  const auto rows = m_host.Rows();
  EXPECT_EQ(rows[0].status, L"√");
  EXPECT_EQ(rows[1].status, L"√");
  for (const auto& l : LogTexts()) EXPECT_EQ(l.find(L"错误信息"), std::wstring::npos);
}

}  // namespace
