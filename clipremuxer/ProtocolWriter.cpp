/*
 * Formats the converter's protocol lines and writes each one followed by CR LF, flushing at once.
 * Progress and Complete share m_nLastPercent and m_bCompleted, so a percentage goes out only when
 * it changes and no progress line follows the final 100. Error, Fact and Info escape control bytes
 * in the file name or text they are given, then cut the line with FitUtf8 to kMaxLine less the two
 * bytes of CR LF. The row name is worked out once, in the constructor.
 */
#include "clipremuxer/ProtocolWriter.h"

#include <algorithm>
#include <cctype>

#include "kernel/path.h"
#include "recording/RowName.h"

namespace clipremuxer {
namespace {

const char kProgressPrefix[] = "@@[cv]+";
const char kErrorPrefix[] = "@@[cv]-";
const char kFactPrefix[] = "@@[cv]=";

}  // namespace

std::string FitUtf8(const std::string& text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // Below 3 bytes there is no room for text plus the "..." marker, so only dots are returned.
  if (maxBytes < 3) return std::string(maxBytes, '.');
  // The result is at most maxBytes: with maxBytes 10 and a 12-byte text, cut starts at 7 and may
  // step back, then 7 bytes plus "..." give 10.
  std::size_t cut = maxBytes - 3;
  // Step back over continuation bytes (10xxxxxx) to the start of a character.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut) + "...";
}

CProtocolWriter::CProtocolWriter(FILE* out, const std::string& recordingPath)
    : m_pOut(out), m_strName(RowName(recordingPath)) {}

std::string CProtocolWriter::FileName(const std::string& path) {
  return kernel::FileNameOf(path);
}

std::string CProtocolWriter::RowName(const std::string& recordingPath) {
  const std::string name = FileName(recordingPath);
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The search runs on a lowercased copy so that ".TQV" matches too; tolower works byte by byte,
  // so the index also holds in name. "clip.TQV.bak" gives "clip".
  const std::size_t dot = lower.find(".tqv");
  return EscapeControlBytes(dot == std::string::npos ? name : name.substr(0, dot));
}

void CProtocolWriter::Progress(int percent) {
  // Clamping comes before the comparison, so 150 and then 120 both become 99 and are reported
  // once; 100 is left to Complete.
  percent = std::clamp(percent, 0, 99);
  if (m_bCompleted || percent == m_nLastPercent) return;
  m_nLastPercent = percent;
  WriteLine(kProgressPrefix + m_strName + ">##<Progress:" + std::to_string(percent));
}

void CProtocolWriter::Complete() {
  if (m_bCompleted) return;
  m_bCompleted = true;
  WriteLine(kProgressPrefix + m_strName + ">##<Progress:100");
}

void CProtocolWriter::Error(const std::string& message, const std::string& fileName) {
  const std::string head = kErrorPrefix + message + ": ";
  // The text may take kMaxLine - 2 = 125 bytes; a 25-byte head leaves 100 for the name. When the
  // head alone takes 125 or more, room is 0 and the name comes out empty.
  const std::size_t room = kMaxLine - 2 > head.size() ? kMaxLine - 2 - head.size() : 0;
  WriteLine(head + FitUtf8(EscapeControlBytes(fileName), room));
}

void CProtocolWriter::Fact(const std::string& text) {
  WriteLine(FitUtf8(kFactPrefix + EscapeControlBytes(text), kMaxLine - 2));
}

void CProtocolWriter::Info(const std::string& text) {
  WriteLine(FitUtf8(EscapeControlBytes(text), kMaxLine - 2));
}

void CProtocolWriter::WriteLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), m_pOut);
  std::fwrite("\r\n", 1, 2, m_pOut);
  std::fflush(m_pOut);
}

}  // namespace clipremuxer
