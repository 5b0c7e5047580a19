// TempFolder: a fresh folder of its own for one test, removed with everything in it when the
// object goes (also when the test made parts of it read-only). Its name is unique among the
// folders of its parent and holds no dot. Paths are UTF-8 text on every platform: PathFromUtf8
// and Utf8Of convert, so that a test can name files in any script on Linux and under Windows.
//
// Threads: an object is used by one thread at a time; the free functions by any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

// The path that UTF-8 text names, and the UTF-8 text of a path.
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8Of(const std::filesystem::path& path);

// The bytes of a file, written whole (replacing what was there) or read whole ("" when the file
// cannot be read). WriteFileBytes answers whether every byte reached the file.
bool WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);
std::string ReadFileBytes(const std::filesystem::path& path);

class TempFolder {
 public:
  // Makes the folder as <parent>/<prefix>-<random letters>; parent defaults to the system's
  // temporary folder and is created when missing. Throws when no folder can be made.
  explicit TempFolder(std::string_view prefix = "rm",
                      const std::filesystem::path& parent = std::filesystem::path());
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return m_path; }
  // A name inside the folder, given as UTF-8 (may hold sub-folders, separated by '/').
  std::filesystem::path Path(std::string_view utf8Name) const;
  std::string Utf8() const { return Utf8Of(m_path); }
  std::string Utf8(std::string_view utf8Name) const { return Utf8Of(Path(utf8Name)); }

 private:
  std::filesystem::path m_path;
};

}  // namespace testsupport
