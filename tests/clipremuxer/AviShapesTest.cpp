// `ClipRemuxer --verify` against AVIs whose structure common readers reject: each shape is made
// from a sound AVI by editing its RIFF tree, and is checked with ffprobe as well.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/clipremuxer/RemuxFixtures.h"

namespace remuxtest {
namespace {

// One chunk of a RIFF file: a list ("RIFF", "LIST") with its type and children, or a leaf with its
// body. Sizes are worked out when the tree is written, unless size overrides the list's own.
struct Chunk {
  std::string tag;
  std::string type;  // the list's type ("hdrl"); empty for a leaf
  std::string body;  // a leaf's bytes (and a "movi" list's, kept whole)
  std::vector<Chunk> children;
  bool IsList() const { return !type.empty(); }
};

std::uint32_t Le32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

std::string Le32Bytes(std::uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

std::vector<Chunk> Parse(const std::string& bytes, std::size_t at, std::size_t end) {
  std::vector<Chunk> chunks;
  while (at + 8 <= end) {
    Chunk chunk;
    chunk.tag = bytes.substr(at, 4);
    const std::uint32_t size = Le32(bytes, at + 4);
    const std::string type = bytes.substr(at + 8, 4);
    // The data list is kept as it is: its chunks' offsets are what the index points at.
    if ((chunk.tag == "RIFF" || chunk.tag == "LIST") && size >= 4 && type != "movi") {
      chunk.type = type;
      chunk.children = Parse(bytes, at + 12, at + 8 + size);
    } else {
      chunk.body = bytes.substr(at + 8, size);
    }
    chunks.push_back(std::move(chunk));
    at += 8 + size + (size & 1);
  }
  return chunks;
}

std::string Write(const std::vector<Chunk>& chunks) {
  std::string out;
  for (const Chunk& chunk : chunks) {
    const std::string body = chunk.IsList() ? chunk.type + Write(chunk.children) : chunk.body;
    out += chunk.tag + Le32Bytes(static_cast<std::uint32_t>(body.size())) + body;
    if (body.size() & 1) out += '\0';
  }
  return out;
}

// The first chunk in chunks with tag (and, for a list, type).
Chunk& Find(std::vector<Chunk>& chunks, const std::string& tag, const std::string& type = "") {
  for (Chunk& chunk : chunks) {
    if (chunk.tag == tag && chunk.type == type) return chunk;
  }
  ADD_FAILURE() << "no " << tag << " " << type;
  static Chunk none;
  return none;
}

std::size_t DataListAt(const std::vector<Chunk>& top) {
  for (std::size_t i = 0; i < top.size(); ++i) {
    if (top[i].tag == "LIST" && top[i].body.compare(0, 4, "movi") == 0) return i;
  }
  ADD_FAILURE() << "no movi";
  return top.size();
}

// The parts of a sound AVI a shape edits.
struct Tree {
  std::vector<Chunk> file;
  std::vector<Chunk>& Top() { return file[0].children; }
  std::vector<Chunk>& HeaderList() { return Find(Top(), "LIST", "hdrl").children; }
  std::vector<Chunk>& StreamList() { return Find(HeaderList(), "LIST", "strl").children; }
};

// Sets the size field of the chunk that starts at the n-th occurrence of tag in bytes.
void SetSizeAfter(std::string& bytes, const std::string& tag, int occurrence, std::uint32_t size) {
  std::size_t at = std::string::npos;
  for (int i = 0; i < occurrence; ++i) at = bytes.find(tag, at + 1);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at + 4, 4, Le32Bytes(size));
}

struct Shape {
  const char* name;
  std::function<std::string(Tree&)> make;  // the file's bytes
  const char* reason;                      // what --verify says; "OK" for a sound file
  // Whether the ffprobe installed here reads the file without a word. It takes a main header
  // whose stream count contradicts the stream lists; the read-back does not.
  bool ffprobeReadsIt;
};

const Shape kShapes[] = {
    {"sound", [](Tree& t) { return Write(t.file); }, "OK", true},
    {"main header claims 1000 streams",
     [](Tree& t) {
       std::string& avih = Find(t.HeaderList(), "avih").body;
       avih.replace(24, 4, Le32Bytes(1000));
       return Write(t.file);
     },
     "文件头损坏", true},
    {"video stream without its format",
     [](Tree& t) {
       auto& strl = t.StreamList();
       strl.erase(strl.begin() + 1);  // strh, strf, ...
       return Write(t.file);
     },
     "缺少视频格式", false},
    {"codec data in the format is garbage",
     [](Tree& t) {
       std::string& strf = Find(t.StreamList(), "strf").body;
       for (std::size_t i = 40; i < strf.size(); ++i) strf[i] = static_cast<char>(0xA5 ^ i);
       return Write(t.file);
     },
     "视频格式损坏", false},
    {"dmlh runs past the end of the file",
     [](Tree& t) {
       Chunk odml{"LIST", "odml", "", {Chunk{"dmlh", "", std::string(248, '\0'), {}}}};
       t.HeaderList().push_back(odml);
       std::string bytes = Write(t.file);
       // The writer's placeholder (inside a JUNK chunk) holds the name first.
       SetSizeAfter(bytes, "dmlh", 2, static_cast<std::uint32_t>(bytes.size()));
       return bytes;
     },
     "RIFF结构损坏", false},
    {"top-level LIST of size 3",
     [](Tree& t) {
       std::string bytes = Write(t.file);
       SetSizeAfter(bytes, "LIST", 3, 3);  // hdrl, strl, then INFO
       return bytes;
     },
     "RIFF结构损坏", false},
    {"movi before hdrl",
     [](Tree& t) {
       auto& top = t.Top();
       Chunk hdrl = Find(top, "LIST", "hdrl");
       top.erase(top.begin());
       top.insert(top.begin() + static_cast<long>(DataListAt(top)) + 1, hdrl);
       return Write(t.file);
     },
     "RIFF结构损坏", false},
    {"short strh between hdrl and movi",
     [](Tree& t) {
       auto& top = t.Top();
       top.insert(top.begin() + static_cast<long>(DataListAt(top)),
                  Chunk{"strh", "", std::string("vids\0\0\0\0", 8), {}});
       return Write(t.file);
     },
     "RIFF结构损坏", false},
    {"avih of 55 bytes",
     [](Tree& t) {
       Find(t.HeaderList(), "avih").body.resize(55);
       return Write(t.file);
     },
     "文件头损坏", false},
    {"strh of 55 bytes",
     [](Tree& t) {
       Find(t.StreamList(), "strh").body.resize(55);
       return Write(t.file);
     },
     "文件头损坏", false},
};

// ffprobe's verdict: it reads the file without a warning and sees the stream the sound file has.
bool FfprobeReads(const std::string& path) {
  const RunResult run = Run({"/usr/bin/ffprobe", "-v", "warning", "-count_packets", "-show_entries",
                             "stream=codec_name,width,height,nb_read_packets", "-of", "csv", path});
  return run.exitCode == 0 && run.err.empty() && run.out == "stream,h264,320,240,50\n";
}

TEST_F(RemuxTest, VerifyRejectsTheShapesThatReadersReject) {
  const std::string sound = Path("sound.avi");
  const RunResult made = RunRemuxer(std::string(RECMORPH_SAMPLE_DIR) + "/h264_v1.tqv", sound);
  ASSERT_EQ(made.exitCode, 0) << made.out;
  const std::string bytes = ReadFile(sound);
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    Tree tree;
    tree.file = Parse(bytes, 0, bytes.size());
    ASSERT_EQ(tree.file.size(), 1u);
    const std::string path = Path("shape.avi");
    WriteFile(path, shape.make(tree));
    EXPECT_EQ(FfprobeReads(path), shape.ffprobeReadsIt);
    const RunResult verify = remuxtest::Run({CLIPREMUXER_EXE, "--verify", path});
    const std::string expected = std::string(shape.reason) == "OK" ? "OK " : "FAIL ";
    EXPECT_EQ(verify.out.rfind(expected + (expected == "OK " ? "" : shape.reason), 0), 0u)
        << verify.out;
    EXPECT_EQ(verify.exitCode, expected == "OK " ? 0 : 1) << verify.out;
  }
}

}  // namespace
}  // namespace remuxtest
