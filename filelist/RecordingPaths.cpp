#include "filelist/RecordingPaths.h"

#include <algorithm>
#include <cwctype>
#include <deque>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>

#include "kernel/file_identity.h"
#include "kernel/path.h"
#include "kernel/text_conv.h"

namespace fs = std::filesystem;

namespace {

bool HasTqvExtension(const std::wstring& path) {
  if (path.size() < 4) return false;
  std::wstring ext = path.substr(path.size() - 4);
  for (wchar_t& c : ext) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return ext == L".tqv";
}

// Paths go to and from the file system library as UTF-8 (kernel/text_conv.h's narrow form): the
// library's own narrow form is the locale's on some platforms.
fs::path PathOf(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const fs::path& p) {
  const std::u8string text = p.u8string();
  return std::string(text.begin(), text.end());
}

std::wstring Wide(const fs::path& p) {
  return kernel::NarrowToWide(Utf8Of(p));
}

// The reason an operation failed, in the same words on every platform for the common cases.
std::wstring ReasonOf(const std::error_code& ec) {
  if (ec == std::errc::no_such_file_or_directory) return L"No such file or directory";
  if (ec == std::errc::permission_denied) return L"Permission denied";
  if (ec == std::errc::not_a_directory) return L"Not a directory";
  std::string text = ec.message();
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == '.' || text.back() == ' ')) {
    text.pop_back();
  }
  return kernel::NarrowToWide(text.empty() ? "error " + std::to_string(ec.value()) : text);
}

// The name as shown, with each run of replacement characters as one: toolkits differ in how many
// they put for a run of undecodable bytes.
std::wstring ShownForm(const std::wstring& name) {
  std::wstring out;
  for (wchar_t c : kernel::DisplayText(name)) {
    if (c == L'\uFFFD' && !out.empty() && out.back() == L'\uFFFD') continue;
    out.push_back(c);
  }
  return out;
}

// The regular *.tqv files in root and in every folder below it, in path order. Links are followed,
// but each folder is entered once, known by its identity: a link back up the tree, or a link to a
// folder walked anyway, adds nothing. Real folders are walked before any folder reached through a
// link, so a folder reached both ways is listed under its own path; each folder's entries are
// taken in name order, so the answer never depends on the order the file system gives them.
// Folders that cannot be read, and entries whose kind cannot be learnt, are passed over and named
// in unreadable (if not null).
std::vector<std::wstring> RecordingsUnder(const fs::path& root,
                                          std::vector<UnreadablePath>* unreadable) {
  auto cannotRead = [unreadable](const fs::path& path, const std::error_code& ec) {
    if (unreadable != nullptr) unreadable->push_back({Wide(path), ReasonOf(ec)});
  };
  std::vector<fs::path> pending{root};  // real folders, the next one last
  std::deque<fs::path> linked;          // folders reached through a link, in the order found
  std::set<kernel::FileIdentity> entered;
  std::vector<std::string> found;  // as bytes, so that the order is the bytes' order
  while (!pending.empty() || !linked.empty()) {
    fs::path folder;
    if (!pending.empty()) {
      folder = std::move(pending.back());
      pending.pop_back();
    } else {
      folder = std::move(linked.front());
      linked.pop_front();
    }
    kernel::FileIdentity identity;
    if (!kernel::GetFileIdentity(Utf8Of(folder), &identity)) continue;
    if (!entered.insert(identity).second) continue;
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      entries.push_back(*it);
    }
    if (ec) cannotRead(folder, ec);
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) {
                return a.path().native() < b.path().native();
              });
    std::vector<fs::path> subfolders;
    for (const fs::directory_entry& entry : entries) {
      std::error_code entryError;
      const fs::file_status status = entry.status(entryError);  // a link counts as what it names
      if (entryError) {
        if (status.type() != fs::file_type::not_found) cannotRead(entry.path(), entryError);
        continue;
      }
      if (fs::is_directory(status)) {
        if (entry.is_symlink(entryError)) {
          linked.push_back(entry.path());
        } else {
          subfolders.push_back(entry.path());
        }
      } else if (fs::is_regular_file(status) && HasTqvExtension(Wide(entry.path()))) {
        found.push_back(Utf8Of(entry.path()));
      }
    }
    pending.insert(pending.end(), subfolders.rbegin(), subfolders.rend());
  }
  std::sort(found.begin(), found.end());
  std::vector<std::wstring> out;
  out.reserve(found.size());
  for (const std::string& path : found) out.push_back(kernel::NarrowToWide(path));
  return out;
}

}  // namespace

void SplitPath(std::wstring_view path, std::wstring* folder, std::wstring* name) {
  const std::size_t s = path.find_last_of(kernel::kWidePathSeparators);
  std::size_t cut = s == std::wstring_view::npos ? 0 : s + 1;
  // Drive letters exist where the separator is the backslash: "C:a.tqv" is a.tqv in the current
  // folder of drive C.
  const bool driveLetters = kernel::kPathSeparator == L'\\';
  if (driveLetters && cut == 0 && path.size() >= 2 && path[1] == L':' &&
      std::iswalpha(static_cast<wint_t>(path[0]))) {
    cut = 2;
  }
  folder->assign(path.substr(0, cut));
  name->assign(path.substr(cut));
}

std::wstring ResolveShownPath(const std::wstring& path) {
  std::wstring folder;
  std::wstring name;
  SplitPath(path, &folder, &name);
  if (name.find(L'\uFFFD') == std::wstring::npos) return path;
  const std::optional<std::string> narrow = kernel::WideToNarrow(path);
  std::error_code ec;
  if (!narrow || fs::symlink_status(PathOf(*narrow), ec).type() != fs::file_type::not_found)
    return path;
  const std::optional<std::string> narrowFolder = kernel::WideToNarrow(folder);
  if (!narrowFolder) return path;
  const std::wstring shown = ShownForm(name);
  std::wstring found;
  int matches = 0;
  for (fs::directory_iterator it(PathOf(narrowFolder->empty() ? "." : *narrowFolder), ec), end;
       !ec && it != end; it.increment(ec)) {
    const std::wstring entry = kernel::NarrowToWide(Utf8Of(it->path().filename()));
    if (ShownForm(entry) == shown) {
      found = entry;
      ++matches;
    }
  }
  return matches == 1 ? folder + found : path;
}

std::vector<std::wstring> ExpandRecordingPaths(const std::vector<std::wstring>& names, bool onlyTqv,
                                               std::vector<std::wstring>* rejected,
                                               std::vector<UnreadablePath>* unreadable) {
  std::vector<std::wstring> out;
  for (const std::wstring& given : names) {
    const std::wstring name = ResolveShownPath(given);
    const std::optional<std::string> narrow = kernel::WideToNarrow(name);
    std::error_code ec;
    fs::path path;
    if (narrow && !narrow->empty()) path = fs::absolute(PathOf(*narrow), ec).lexically_normal();
    const fs::file_status status = path.empty() || ec ? fs::file_status() : fs::status(path, ec);

    std::size_t before = out.size();
    if (fs::is_regular_file(status)) {
      const std::wstring wide = Wide(path);
      if (!onlyTqv || HasTqvExtension(wide)) out.push_back(wide);
    } else if (fs::is_directory(status)) {
      const std::vector<std::wstring> inside = RecordingsUnder(path, unreadable);
      out.insert(out.end(), inside.begin(), inside.end());
    } else if (ec && !path.empty() && unreadable != nullptr) {
      unreadable->push_back({Wide(path), ReasonOf(ec)});
    }
    if (out.size() == before && rejected != nullptr) rejected->push_back(given);
  }
  return out;
}
