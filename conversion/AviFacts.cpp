/*
 * Reads the facts the converter reports about an AVI it read back. TakeAviFact takes a single
 * fact, and ParseVerifyOutput takes the first line of --verify output. Both rely on
 * ParseDescription, which fills facts only when the whole description matches, and on IsSha256,
 * which accepts exactly 64 lowercase hex digits.
 */
#include "conversion/AviFacts.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool IsSha256(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// "H264 320x240, 50 frames, 2.000 s, 81250 bytes"
bool ParseDescription(std::string_view text, AviFacts& facts) {
  const std::string line(text);
  char codec[32] = {};
  int width = 0, height = 0;
  long long frames = 0, size = 0;
  double seconds = 0;
  int used = 0;
  // %n stores the bytes consumed and is not counted in the return value, so six fields must be
  // filled and the whole line consumed; trailing text fails.
  if (std::sscanf(line.c_str(), "%31s %dx%d, %lld frames, %lf s, %lld bytes%n", codec, &width,
                  &height, &frames, &seconds, &size, &used) != 6 ||
      static_cast<std::size_t>(used) != line.size()) {
    return false;
  }
  facts.verified = true;
  facts.codec = codec;
  facts.frames = frames;
  facts.seconds = seconds;
  facts.size = size;
  return true;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

bool TakeAviFact(std::string_view fact, AviFacts& facts) {
  fact = Trimmed(fact);
  if (fact.substr(0, 4) == "avi ") return ParseDescription(fact.substr(4), facts);
  if (fact.substr(0, 7) == "sha256 " && IsSha256(fact.substr(7))) {
    facts.sha256 = std::string(fact.substr(7));
    return true;
  }
  return false;
}

AviFacts ParseVerifyOutput(std::string_view output) {
  AviFacts facts;
  // Only the first line counts; its CR or LF is trimmed.
  const std::string_view line = Trimmed(output.substr(0, output.find('\n')));
  if (line.substr(0, 5) == "FAIL ") {
    facts.failure = std::string(line.substr(5));
    return facts;
  }
  // The last ", sha256 " splits the description, between "OK " and it, from the digest after its 9
  // bytes.
  const std::size_t hash = line.rfind(", sha256 ");
  if (line.substr(0, 3) == "OK " && hash != std::string_view::npos &&
      IsSha256(line.substr(hash + 9)) && ParseDescription(line.substr(3, hash - 3), facts)) {
    facts.sha256 = std::string(line.substr(hash + 9));
    return facts;
  }
  // Any output that is neither form yields default facts with only failure set.
  facts = AviFacts{};
  facts.failure = "无法读取校验结果";
  return facts;
}
