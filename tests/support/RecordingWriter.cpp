#include "tests/support/RecordingWriter.h"

#include <vector>

#include "tests/support/TempFolder.h"
#include "tools/samplemaker/TqvWriter.h"

namespace testsupport {

bool WriteRecording(const std::filesystem::path& path, const RecordingShape& shape) {
  std::vector<TqvFrame> frames;
  for (int i = 0; i < shape.frames; ++i) {
    TqvFrame f;
    f.type = shape.codec == Codec::kH265 ? 33 : 1;
    f.stamp = static_cast<std::uint64_t>(i) * 40;
    f.payload.assign(16, static_cast<std::uint8_t>(i));
    frames.push_back(f);
  }
  // The writer opens its file by a narrow name: UTF-8, which the Windows programs' manifest makes
  // their code page.
  return WriteTqvFile(Utf8Of(path), shape.version, frames);
}

}  // namespace testsupport
