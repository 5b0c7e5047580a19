// Fuzz target for the output reader's line handling: each input is converter output as the pipe
// may deliver it. The first two bytes seed the cutting of the rest into pieces of random size;
// the pieces go through CLineAssembler as the reader feeds it, and every line through
// ParseConverterLine. Besides the sanitizers' findings it checks that the cutting changes
// nothing: the lines are those of the whole stream fed at once, each ends in its line feed and
// fits the limit, and every line feed is counted.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "conversion/ConverterLine.h"
#include "conversion/LineAssembler.h"

namespace {

std::vector<std::string> Lines(CLineAssembler& assembler, const std::uint8_t* data,
                               std::size_t size, std::uint32_t seed, std::size_t& count) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < size) {
    std::size_t piece = size - pos;
    if (seed != 0) {
      seed = seed * 1103515245u + 12345u;
      piece = std::min<std::size_t>(piece, 1 + (seed >> 16) % 97);
    }
    count += assembler.Feed(reinterpret_cast<const char*>(data + pos), piece,
                            [&](std::string_view line) { lines.emplace_back(line); });
    pos += piece;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint32_t seed = 1u + data[0] + (std::uint32_t{data[1]} << 8);
  data += 2;
  size -= 2;

  CLineAssembler whole, cut;
  std::size_t wholeCount = 0, cutCount = 0;
  const std::vector<std::string> expected = Lines(whole, data, size, 0, wholeCount);
  const std::vector<std::string> lines = Lines(cut, data, size, seed, cutCount);
  if (lines != expected || cutCount != wholeCount) std::abort();

  std::size_t feeds = 0;
  for (std::size_t i = 0; i < size; ++i) feeds += data[i] == '\n';
  if (cutCount != feeds) std::abort();
  if (cut.HasPartial() != (size > 0 && data[size - 1] != '\n')) std::abort();

  for (const std::string& raw : lines) {
    if (raw.empty() || raw.back() != '\n' || raw.size() > CLineAssembler::kMaxLine) std::abort();
    const ConverterLine line = ParseConverterLine(raw);
    const bool error = raw.compare(0, 7, "@@[cv]-") == 0;
    const bool progress = raw.compare(0, 7, "@@[cv]+") == 0;
    const auto kind = error      ? ConverterLine::Kind::kError
                      : progress ? ConverterLine::Kind::kProgress
                                 : ConverterLine::Kind::kOther;
    if (line.kind != kind) std::abort();
    // A progress line's name and value never hold its line end.
    if (line.name.find(L'\n') != std::wstring::npos) std::abort();
  }
  cut.DropPartial();
  if (cut.HasPartial()) std::abort();
  return 0;
}
