/*
 * Makes and removes the folder a test works in, and converts paths to and from UTF-8 text through
 * std::u8string, so names keep their UTF-8 bytes whatever the platform's narrow encoding is. The
 * constructor draws random names until create_directory makes a new folder. The destructor deletes
 * the tree; when that fails, it gives the owner back its rights on the folders and tries once
 * more.
 */
#include "tests/support/TempFolder.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace testsupport {

fs::path PathFromUtf8(std::string_view utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

bool WriteFileBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  f.close();
  // Checked after close, so a failed open, a short write and a failed flush all answer false.
  return !f.fail();
}

std::string ReadFileBytes(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  // A file that cannot be opened leaves the stream failed, so the range is empty and the answer is
  // "".
  return std::string(std::istreambuf_iterator<char>(f), {});
}

TempFolder::TempFolder(std::string_view prefix, const fs::path& parent) {
  const fs::path base = parent.empty() ? fs::temp_directory_path() : parent;
  fs::create_directories(base);
  // The process's own seed and the clock, so that programs started at the same moment (tests run
  // in parallel) do not draw the same names.
  std::mt19937_64 random(
      std::random_device{}() ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name(prefix);
    name += '-';
    // Draws from 36 letters and digits (sizeof also counts the closing NUL, hence the minus one),
    // so prefix "rm" gives "rm-" followed by ten of them, never a dot.
    for (int i = 0; i < 10; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    const fs::path candidate = base / PathFromUtf8(name);
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) {
      m_path = candidate;
      return;
    }
  }
  throw std::runtime_error("no temporary folder could be made in " + Utf8Of(base));
}

TempFolder::~TempFolder() {
  std::error_code ec;
  fs::remove_all(m_path, ec);
  if (!ec) return;
  // A test may have left a folder read-only: give the owner its rights back, then try again.
  fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
  // The walk stops at its first error, and folders reached through a symbolic link keep their
  // rights.
  for (auto it = fs::recursive_directory_iterator(m_path, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code ignored;
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(m_path, ec);
}

fs::path TempFolder::Path(std::string_view utf8Name) const {
  return m_path / PathFromUtf8(utf8Name);
}

}  // namespace testsupport
