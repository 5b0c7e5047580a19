#include "clipremuxer/AviVerifier.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "kernel/file_read.h"

namespace clipremuxer {
namespace {

// The header list is a few KiB; one larger than this is not a header list.
constexpr std::uint32_t kMaxHeaderList = 16u << 20;

std::uint16_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t Le64(const std::uint8_t* p) {
  return Le32(p) | (static_cast<std::uint64_t>(Le32(p + 4)) << 32);
}
std::size_t Be16(const std::uint8_t* p) {
  return static_cast<std::size_t>((p[0] << 8) | p[1]);
}
bool Is(const std::uint8_t* p, const char* fourcc) {
  return std::memcmp(p, fourcc, 4) == 0;
}

// Whether the codec data after a video format's bitmap header is what a decoder can take: for the
// codecs whose decoders parse it (H.264, H.265, MPEG-4 Part 2), either the length-prefixed
// configuration record (first byte 1) with every length within the data, or units that each follow
// a start code. Other codecs, and no codec data at all, pass.
bool UnitsFollowStartCodes(const std::uint8_t* p, std::size_t size, bool nalUnits) {
  std::size_t at = 0;
  bool any = false;
  while (at < size) {
    std::size_t code = 0;
    if (size - at >= 4 && p[at] == 0 && p[at + 1] == 0 && p[at + 2] == 0 && p[at + 3] == 1) {
      code = 4;
    } else if (size - at >= 3 && p[at] == 0 && p[at + 1] == 0 && p[at + 2] == 1) {
      code = 3;
    } else if (any && p[at] == 0) {
      ++at;  // trailing zero bytes before the next start code
      continue;
    } else {
      return false;
    }
    at += code;
    if (at >= size) return false;  // a start code with no unit after it
    // A NAL unit's header begins with its forbidden zero bit.
    if (nalUnits && (p[at] & 0x80) != 0) return false;
    any = true;
    // On to the next start code.
    while (at < size && !(size - at >= 3 && p[at] == 0 && p[at + 1] == 0 &&
                          (p[at + 2] == 1 || p[at + 2] == 0))) {
      ++at;
    }
  }
  return any;
}

bool RecordLengthsFit(const std::uint8_t* p, std::size_t size, bool hevc) {
  std::size_t at = 0;
  auto units = [&](std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (size - at < 2) return false;
      const std::size_t length = Be16(p + at);
      at += 2;
      if (length == 0 || size - at < length) return false;
      at += length;
    }
    return true;
  };
  if (!hevc) {
    // version, profile, compatibility, level, length size, then the SPS and the PPS.
    if (size < 7) return false;
    at = 5;
    if (!units(p[at++] & 0x1F)) return false;
    if (size - at < 1) return false;
    return units(p[at++]);
  }
  // 22 bytes of profile and layout, then the arrays: a type byte, a count, the units.
  if (size < 23) return false;
  at = 22;
  const std::size_t arrays = p[at++];
  for (std::size_t a = 0; a < arrays; ++a) {
    if (size - at < 3) return false;
    const std::size_t count = Be16(p + at + 1);
    at += 3;
    if (!units(count)) return false;
  }
  return true;
}

bool CodecDataIsSound(const std::string& codec, const std::uint8_t* p, std::size_t size) {
  if (size == 0) return true;
  static const char* const kH264[] = {"H264", "h264", "X264", "x264", "AVC1", "avc1"};
  static const char* const kHevc[] = {"HEVC", "hevc", "H265", "h265",
                                      "HVC1", "hvc1", "HEV1", "hev1"};
  static const char* const kMpeg4[] = {"FMP4", "fmp4", "XVID", "xvid", "DIVX", "divx",
                                       "DX50", "dx50", "MP4V", "mp4v", "M4S2", "m4s2"};
  auto among = [&codec](const auto& names) {
    for (const char* name : names) {
      if (codec == name) return true;
    }
    return false;
  };
  if (among(kH264))
    return p[0] == 1 ? RecordLengthsFit(p, size, false) : UnitsFollowStartCodes(p, size, true);
  if (among(kHevc))
    return p[0] == 1 ? RecordLengthsFit(p, size, true) : UnitsFollowStartCodes(p, size, true);
  if (among(kMpeg4)) return UnitsFollowStartCodes(p, size, false);
  return true;
}

// Reads exactly size bytes at offset.
bool ReadAt(int fd, std::int64_t offset, void* buffer, std::size_t size) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const std::int64_t n =
        kernel::ReadAt(fd, out + done, size - done, offset + static_cast<std::int64_t>(done));
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

struct Span {
  std::int64_t begin = 0;  // first byte
  std::int64_t end = 0;    // one past the last
};

struct IndexEntry {
  std::int64_t data = 0;  // offset of the chunk's data (after its 8-byte head)
  std::uint32_t size = 0;
};

// The state of one check; Fail records the first reason.
struct Walk {
  int fd = -1;
  AviCheck check;
  std::vector<Span> movi;  // the data of every "movi" list
  Span idx1{-1, -1};
  std::int64_t moviFourcc = -1;  // where the first part's "movi" name stands (idx1's origin)
  bool hdrl = false;
  bool avih = false;
  std::uint32_t declaredStreams = 0;  // the main header's stream count
  int streams = 0;
  int videoStreams = 0;
  std::uint32_t scale = 0, rate = 0, length = 0;
  bool dmlh = false;
  std::uint32_t dmlhFrames = 0;
  std::vector<std::uint8_t> indx;  // the super index chunk's body, when there is one

  bool Fail(const std::string& reason) {
    if (check.reason.empty()) check.reason = reason;
    return false;
  }
  bool InMovi(std::int64_t begin, std::int64_t end) const {
    for (const Span& span : movi) {
      if (begin >= span.begin && end <= span.end) return true;
    }
    return false;
  }

  bool ParseStreamList(const std::uint8_t* p, std::size_t size);
  bool ParseHeaderList(std::int64_t at, std::uint32_t size);
  bool ParsePart(std::int64_t start, std::int64_t end, bool first);
  bool ReadOpenDmlIndex(std::vector<IndexEntry>& entries);
  bool ReadIdx1(std::vector<IndexEntry>& entries);
  bool SampleChunks(const std::vector<IndexEntry>& entries);
};

bool Walk::ParseStreamList(const std::uint8_t* p, std::size_t size) {
  ++streams;
  bool video = false;
  bool format = false;
  for (std::size_t at = 0; at + 8 <= size;) {
    const std::uint32_t chunk = Le32(p + at + 4);
    if (chunk > size - at - 8) return Fail("RIFF结构损坏");
    const std::uint8_t* body = p + at + 8;
    if (Is(p + at, "strh")) {
      // A stream header is 48 bytes or more, and even: readers skip it without a pad byte.
      if (chunk < 48 || (chunk & 1) != 0) return Fail("文件头损坏");
      video = Is(body, "vids");
      if (video) {
        char fourcc[5] = {};
        std::memcpy(fourcc, body + 4, 4);
        check.codec = fourcc;
        scale = Le32(body + 20);
        rate = Le32(body + 24);
        length = Le32(body + 32);
      }
    } else if (Is(p + at, "strf") && video) {
      // The bitmap header (40 bytes), then the codec's own data up to the chunk's end.
      if (chunk < 40) return Fail("视频格式损坏");
      format = true;
      check.width = static_cast<int>(Le32(body + 4));
      check.height = static_cast<int>(Le32(body + 8));
      while (!check.codec.empty() && (check.codec.back() == ' ' || check.codec.back() == '\0')) {
        check.codec.pop_back();
      }
      if (check.codec.empty()) {
        char fourcc[5] = {};
        std::memcpy(fourcc, body + 16, 4);
        check.codec = fourcc;
      }
      if (!CodecDataIsSound(check.codec, body + 40, chunk - 40)) return Fail("视频格式损坏");
    } else if (Is(p + at, "indx") && video) {
      indx.assign(body, body + chunk);
    }
    at += 8 + chunk + (chunk & 1);
  }
  if (video && !format) return Fail("缺少视频格式");
  if (video) ++videoStreams;
  return true;
}

bool Walk::ParseHeaderList(std::int64_t at, std::uint32_t size) {
  if (size < 4 || size > kMaxHeaderList) return Fail("RIFF结构损坏");
  std::vector<std::uint8_t> list(size);
  if (!ReadAt(fd, at, list.data(), size)) return Fail("文件被截断");
  hdrl = true;
  const std::uint8_t* p = list.data() + 4;  // after "hdrl"
  const std::size_t total = size - 4;
  for (std::size_t pos = 0; pos + 8 <= total;) {
    const std::uint32_t chunk = Le32(p + pos + 4);
    if (chunk > total - pos - 8) return Fail("RIFF结构损坏");
    const std::uint8_t* body = p + pos + 8;
    if (Is(p + pos, "avih")) {
      // The main header is 56 bytes (more from some writers), and even.
      if (chunk < 56 || (chunk & 1) != 0) return Fail("文件头损坏");
      avih = true;
      declaredStreams = Le32(body + 24);
    } else if (Is(p + pos, "LIST") && chunk < 4) {
      return Fail("RIFF结构损坏");
    } else if (Is(p + pos, "LIST") && Is(body, "strl")) {
      if (!ParseStreamList(body + 4, chunk - 4)) return false;
    } else if (Is(p + pos, "LIST") && Is(body, "odml")) {
      // Every chunk of the list lies within it.
      for (std::size_t at = 4; at + 8 <= chunk;) {
        const std::uint32_t inner = Le32(body + at + 4);
        if (inner > chunk - at - 8) return Fail("RIFF结构损坏");
        if (Is(body + at, "dmlh") && inner >= 4) {
          dmlh = true;
          dmlhFrames = Le32(body + at + 8);
        }
        at += 8 + inner + (inner & 1);
      }
    }
    pos += 8 + chunk + (chunk & 1);
  }
  return true;
}

bool Walk::ParsePart(std::int64_t start, std::int64_t end, bool first) {
  for (std::int64_t at = start + 12; at + 8 <= end;) {
    std::uint8_t head[12];
    const std::size_t want = at + 12 <= end ? 12 : 8;
    if (!ReadAt(fd, at, head, want)) return Fail("文件被截断");
    const std::uint32_t size = Le32(head + 4);
    const std::int64_t chunkEnd = at + 8 + size;
    if (chunkEnd > end) return Fail(end > check.size ? "文件被截断" : "RIFF结构损坏");
    if (Is(head, "LIST") && size < 4) return Fail("RIFF结构损坏");
    // The headers belong in the header list; one outside it is read by some readers as a header.
    for (const char* header : {"avih", "strh", "strf", "strd", "strn", "indx", "dmlh", "vprp"}) {
      if (Is(head, header)) return Fail("RIFF结构损坏");
    }
    if (Is(head, "LIST") && want == 12) {
      if (first && Is(head + 8, "hdrl")) {
        if (hdrl || !movi.empty()) return Fail("RIFF结构损坏");  // one header list, before the data
        if (!ParseHeaderList(at + 8, size)) return false;
      } else if (Is(head + 8, "movi")) {
        movi.push_back(Span{at + 12, chunkEnd});
        if (first && moviFourcc < 0) moviFourcc = at + 8;
      }
    } else if (first && Is(head, "idx1")) {
      idx1 = Span{at + 8, chunkEnd};
    }
    at = chunkEnd + (size & 1);
  }
  return true;
}

bool Walk::ReadOpenDmlIndex(std::vector<IndexEntry>& entries) {
  // The super index: wLongsPerEntry, bIndexSubType, bIndexType, nEntriesInUse, dwChunkId,
  // 12 reserved bytes, then per entry qwOffset, dwSize, dwDuration.
  const std::uint32_t used = Le32(indx.data() + 4);
  if (indx.size() < 24 || used > (indx.size() - 24) / 16) return Fail("索引损坏");
  for (std::uint32_t i = 0; i < used; ++i) {
    const std::uint8_t* e = indx.data() + 24 + 16 * i;
    const std::int64_t offset = static_cast<std::int64_t>(Le64(e));
    const std::uint32_t size = Le32(e + 8);
    if (offset < 0 || size < 32 || offset + size > check.size) return Fail("索引损坏");
    // A standard index chunk: "ix00", its size, then wLongsPerEntry, bIndexSubType, bIndexType,
    // nEntriesInUse, dwChunkId, qwBaseOffset, a reserved word, and per entry dwOffset, dwSize.
    std::vector<std::uint8_t> ix(size);
    if (!ReadAt(fd, offset, ix.data(), size)) return Fail("索引损坏");
    const std::uint32_t body = Le32(ix.data() + 4);
    if (!Is(ix.data(), "ix00") || body + 8 > size || body < 24 || Le16(ix.data() + 8) != 2 ||
        ix[11] != 1) {
      return Fail("索引损坏");
    }
    const std::uint32_t count = Le32(ix.data() + 12);
    if (count > (body - 24) / 8) return Fail("索引损坏");
    const std::int64_t base = static_cast<std::int64_t>(Le64(ix.data() + 20));
    for (std::uint32_t k = 0; k < count; ++k) {
      const std::uint8_t* entry = ix.data() + 32 + 8 * k;
      IndexEntry item{base + Le32(entry), Le32(entry + 4) & 0x7FFFFFFFu};
      if (!InMovi(item.data - 8, item.data + item.size)) return Fail("索引损坏");
      entries.push_back(item);
    }
  }
  return true;
}

bool Walk::ReadIdx1(std::vector<IndexEntry>& entries) {
  const std::int64_t bytes = idx1.end - idx1.begin;
  if (bytes % 16 != 0 || moviFourcc < 0) return Fail("索引损坏");
  std::vector<std::uint8_t> table(static_cast<std::size_t>(bytes));
  if (!ReadAt(fd, idx1.begin, table.data(), table.size())) return Fail("文件被截断");
  for (std::size_t at = 0; at < table.size(); at += 16) {
    const std::uint8_t* e = table.data() + at;
    // Only the video stream's chunks ("00dc", "00db"); the file has no other stream.
    if (e[0] != '0' || e[1] != '0' || e[2] != 'd') return Fail("索引损坏");
    IndexEntry item{moviFourcc + Le32(e + 8) + 8, Le32(e + 12)};
    if (!InMovi(item.data - 8, item.data + item.size)) return Fail("索引损坏");
    entries.push_back(item);
  }
  return true;
}

bool Walk::SampleChunks(const std::vector<IndexEntry>& entries) {
  const std::size_t n = entries.size();
  const std::size_t samples = std::min<std::size_t>(n, CAviVerifier::kSampledChunks);
  for (std::size_t s = 0; s < samples; ++s) {
    // Evenly spread, the first and the last entry included.
    const std::size_t i = samples == 1 ? 0 : s * (n - 1) / (samples - 1);
    std::uint8_t head[8];
    if (!ReadAt(fd, entries[i].data - 8, head, 8)) return Fail("索引损坏");
    if (head[0] != '0' || head[1] != '0' || head[2] != 'd' || Le32(head + 4) != entries[i].size) {
      return Fail("索引损坏");
    }
  }
  return true;
}

}  // namespace

AviCheck CAviVerifier::Verify(int fd, std::int64_t expectedFrames) {
  Walk w;
  w.fd = fd;
  if (!kernel::ReadFileSize(fd, &w.check.size)) {
    w.Fail("无法读取文件");
    return w.check;
  }
  auto done = [&w]() -> AviCheck {
    w.check.sound = w.check.reason.empty();
    return w.check;
  };

  // The RIFF parts, back to back up to the end of the file.
  bool first = true;
  for (std::int64_t at = 0; at < w.check.size;) {
    std::uint8_t head[12];
    if (at + 12 > w.check.size || !ReadAt(fd, at, head, 12)) {
      w.Fail(first ? "不是AVI文件" : "文件末尾有多余数据");
      return done();
    }
    if (!Is(head, "RIFF") || !Is(head + 8, first ? "AVI " : "AVIX")) {
      w.Fail(first ? "不是AVI文件" : "RIFF结构损坏");
      return done();
    }
    const std::uint32_t size = Le32(head + 4);
    const std::int64_t end = at + 8 + size;
    if (end > w.check.size) {
      w.Fail("文件被截断");
      return done();
    }
    if (!w.ParsePart(at, end, first)) return done();
    if (!first) w.check.openDml = true;
    first = false;
    at = end + (size & 1);
  }
  if (first) {
    w.Fail("不是AVI文件");
    return done();
  }
  if (!w.hdrl || !w.avih) {
    w.Fail("缺少文件头");
    return done();
  }
  if (w.declaredStreams != static_cast<std::uint32_t>(w.streams)) {
    w.Fail("文件头损坏");
    return done();
  }
  if (w.streams != 1 || w.videoStreams != 1) {
    w.Fail("应有且只有一个视频流");
    return done();
  }
  if (w.movi.empty()) {
    w.Fail("缺少movi数据");
    return done();
  }

  std::vector<IndexEntry> entries;
  const bool superIndex = w.indx.size() >= 8 && Le32(w.indx.data() + 4) > 0;
  if (superIndex) {
    w.check.openDml = true;
    if (!w.ReadOpenDmlIndex(entries)) return done();
  } else if (w.idx1.begin >= 0) {
    if (!w.ReadIdx1(entries)) return done();
  } else {
    w.Fail("缺少索引");
    return done();
  }
  if (!w.SampleChunks(entries)) return done();

  const auto frames = static_cast<std::int64_t>(entries.size());
  w.check.frames = frames;
  if (w.rate > 0) w.check.seconds = static_cast<double>(frames) * w.scale / w.rate;
  if (frames != w.length || (w.dmlh && w.check.openDml && frames != w.dmlhFrames)) {
    w.Fail("帧数不符(索引" + std::to_string(frames) + "帧,文件头" +
           std::to_string(w.check.openDml && w.dmlh ? w.dmlhFrames : w.length) + "帧)");
    return done();
  }
  if (expectedFrames >= 0 && frames != expectedFrames) {
    w.Fail("帧数不符(索引" + std::to_string(frames) + "帧,应为" + std::to_string(expectedFrames) +
           "帧)");
  }
  return done();
}

std::string CAviVerifier::Describe(const AviCheck& check) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", check.seconds);
  std::string text = check.codec + " " + std::to_string(check.width) + "x" +
                     std::to_string(check.height) + ", " + std::to_string(check.frames) +
                     " frames, " + seconds + " s, " + std::to_string(check.size) + " bytes";
  return check.sound ? text : check.reason;
}

}  // namespace clipremuxer
