// A version-2 recording past 4 GiB that costs next to no disk: 65 frames of 64 MiB with type code
// 0, whose payloads are left as holes of a sparse file, then one last frame with type code 33 and
// the payload "TAIL", lying beyond offset 4 GiB.
#pragma once

#include <windows.h>
#include <winioctl.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace wintest {

inline constexpr std::uint32_t kBigFrame = 64u << 20;
inline constexpr int kBigFrames = 65;
inline constexpr std::uint64_t kTailStamp = 0x123456789ull;
inline constexpr std::uint64_t kTailOffset =
    224 + static_cast<std::uint64_t>(kBigFrames) * (16 + kBigFrame);

inline bool WriteAt(HANDLE file, std::uint64_t offset, const void* data, DWORD size) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  DWORD written = 0;
  return ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
         ::WriteFile(file, data, size, &written, nullptr) && written == size;
}

inline void FrameHead(unsigned char (&head)[16], std::int32_t type, std::uint64_t stamp,
                      std::uint32_t length) {
  std::memcpy(head, &type, 4);
  std::memcpy(head + 4, &stamp, 8);
  std::memcpy(head + 12, &length, 4);
}

// Writes the recording; false when the file cannot be made.
inline bool WriteSparseRecording(const std::wstring& path) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // Where the file system knows sparse files only on request; a refusal just costs disk space.
  DWORD ignored = 0;
  ::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
  char magic[224] = "tqv v2.0";
  bool ok = WriteAt(file, 0, magic, sizeof magic);
  unsigned char head[16];
  for (int i = 0; ok && i < kBigFrames; ++i) {
    FrameHead(head, 0, static_cast<std::uint64_t>(i) * 40, kBigFrame);
    ok = WriteAt(file, 224 + static_cast<std::uint64_t>(i) * (16 + kBigFrame), head, 16);
  }
  FrameHead(head, 33, kTailStamp, 4);
  ok = ok && WriteAt(file, kTailOffset, head, 16) && WriteAt(file, kTailOffset + 16, "TAIL", 4);
  ::CloseHandle(file);
  return ok;
}

}  // namespace wintest
