/*
 * Turns user-given recording names into absolute file paths, recovering names whose undecodable
 * bytes were shown as replacement characters. ResolveShownPath runs first on each name: if the
 * path does not exist and its last component holds U+FFFD, it scans the folder for a single entry
 * with the same shown form. ExpandRecordingPaths then keeps regular files (optionally only .tqv)
 * and expands directories into their sorted .tqv files, reporting names that yielded nothing.
 */
#include "ui/RecordingPaths.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <optional>
#include <system_error>

#include "kernel/text_conv.h"

namespace fs = std::filesystem;

namespace {

bool HasTqvExtension(const std::wstring& path) {
  // Names shorter than four characters cannot end in ".tqv"; the compare ignores case, so "A.TQV"
  // matches.
  if (path.size() < 4) return false;
  std::wstring ext = path.substr(path.size() - 4);
  for (wchar_t& c : ext) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return ext == L".tqv";
}

std::wstring Wide(const fs::path& p) {
  return kernel::NarrowToWide(p.native());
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

}  // namespace

std::wstring ResolveShownPath(const std::wstring& path) {
  const std::size_t slash = path.rfind(L'/');
  const std::wstring name = path.substr(slash == std::wstring::npos ? 0 : slash + 1);
  // A name without a replacement character needs no lookup.
  if (name.find(L'\uFFFD') == std::wstring::npos) return path;
  const std::optional<std::string> narrow = kernel::WideToNarrow(path);
  std::error_code ec;
  // A path that exists, or whose status cannot be read, is returned as given; symlink_status also
  // counts a dangling link as existing.
  if (!narrow || fs::symlink_status(*narrow, ec).type() != fs::file_type::not_found) return path;
  const std::wstring folder = path.substr(0, slash == std::wstring::npos ? 0 : slash + 1);
  const std::optional<std::string> narrowFolder = kernel::WideToNarrow(folder);
  if (!narrowFolder) return path;
  const std::wstring shown = ShownForm(name);
  std::wstring found;
  int matches = 0;
  for (fs::directory_iterator it(narrowFolder->empty() ? "." : *narrowFolder, ec), end;
       !ec && it != end; it.increment(ec)) {
    const std::wstring entry = kernel::NarrowToWide(it->path().filename().native());
    if (ShownForm(entry) == shown) {
      found = entry;
      ++matches;
    }
  }
  // Zero or several matching entries are ambiguous, so the given path is kept.
  return matches == 1 ? folder + found : path;
}

std::vector<std::wstring> ExpandRecordingPaths(const std::vector<std::wstring>& names, bool onlyTqv,
                                               std::vector<std::wstring>* rejected) {
  std::vector<std::wstring> out;
  for (const std::wstring& given : names) {
    const std::wstring name = ResolveShownPath(given);
    const std::optional<std::string> narrow = kernel::WideToNarrow(name);
    std::error_code ec;
    fs::path path;
    // An empty or unconvertible name leaves path empty, giving a default status that is neither
    // file nor directory, so the name is rejected.
    if (narrow && !narrow->empty()) path = fs::absolute(fs::path(*narrow), ec).lexically_normal();
    const fs::file_status status = path.empty() || ec ? fs::file_status() : fs::status(path, ec);

    std::size_t before = out.size();
    if (fs::is_regular_file(status)) {
      const std::wstring wide = Wide(path);
      if (!onlyTqv || HasTqvExtension(wide)) out.push_back(wide);
    } else if (fs::is_directory(status)) {
      std::vector<std::wstring> inside;
      for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        // Entries whose type cannot be read are skipped, and directory contents are filtered to
        // .tqv whatever onlyTqv says.
        if (!it->is_regular_file(entryError)) continue;
        const std::wstring wide = Wide(it->path());
        if (HasTqvExtension(wide)) inside.push_back(wide);
      }
      // directory_iterator order is unspecified, so sorting gives each folder's files a stable
      // order.
      std::sort(inside.begin(), inside.end());
      out.insert(out.end(), inside.begin(), inside.end());
    }
    // A filtered-out file or a folder without .tqv files also counts as rejected, reported in its
    // original spelling.
    if (out.size() == before && rejected != nullptr) rejected->push_back(given);
  }
  return out;
}
