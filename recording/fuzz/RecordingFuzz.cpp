// Fuzz target for the recording layer: each input is a whole recording, read front to back by
// CTQVFileReader and then probed as the batch worker probes it (stream extraction into the side
// file). Besides the sanitizers' findings it checks that the two agree: the side file holds
// exactly the payloads the reader hands out, back to back, and the verdict is whether any frame
// carried an H.265 type code.
//
// Seeds: the sample recordings (RECMORPH_SAMPLE_DIR) and any TQV file.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "kernel/text_conv.h"
#include "recording/CodecProbe.h"
#include "recording/ProbeTarget.h"
#include "recording/TQVFileReader.h"

namespace {

std::string g_strDir;

std::string ReadWhole(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    std::fclose(f);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  std::string pattern = (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
  pattern += "/recording_fuzz_XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) ::abort();
  g_strDir = pattern;
  // The reader's and the probe's traces; keep them out of the fuzzer's log.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) ::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = g_strDir + "/in.tqv";
  FILE* in = std::fopen(input.c_str(), "wb");
  if (in == nullptr) ::abort();
  if (size > 0) std::fwrite(data, 1, size, in);
  std::fclose(in);

  // What the reader hands out, on its own.
  std::string payloads;
  bool h265 = false;
  bool opened = false;
  {
    CTQVFileReader reader;
    opened = reader.OpenTQVFile(input.c_str());
    if (opened) {
      std::int32_t type = 0, length = 0;
      std::uint64_t stamp = 0;
      std::uint8_t* payload = nullptr;
      while (reader.ReadFrame(type, stamp, length, payload) && length > 0) {
        if (IsH265FrameType(type)) h265 = true;
        payloads.append(reinterpret_cast<const char*>(payload), static_cast<std::size_t>(length));
        delete[] payload;
        payload = nullptr;
      }
      reader.CloseTQVFile();
    }
  }

  CProbeTarget dialog;
  bool written = false;
  const bool verdict = CProbeTarget::IsTqvH265(&dialog, kernel::NarrowToWide(input), &written);
  const std::string side = input + ".h265";
  if (verdict != h265 || written != opened) ::abort();
  if (opened && ReadWhole(side) != payloads) ::abort();
  if (dialog.GetCurrentName() != L"in") ::abort();
  ::unlink(side.c_str());
  return 0;
}
