// The AVI that a row writes, and the rule that no batch writes one AVI twice.
//
// Pure functions and a small table of claims; any thread, one thread at a time per table (the
// context keeps one for the batches it runs).
#pragma once

#include <map>
#include <optional>
#include <string>

// folder + name with its last extension replaced by ".avi": "cam01.part2.tqv" gives
// folder + "cam01.part2.avi", "192.168.1.64_01.tqv" gives folder + "192.168.1.64_01.avi". A name
// without a "." (a leading "." of a hidden name does not count) gets ".avi" appended.
std::wstring OutputPathFor(const std::wstring& folder, const std::wstring& name);

// The AVI paths claimed by the rows of a batch (or of the batches of one run). Two rows claim the
// same AVI when their output paths name the same file: the same bytes once the folder is resolved
// (links, "." and "..").
class COutputClaims {
 public:
  // Claims outputPath for the row named rowName. Answers nothing when the claim is new, or the
  // name of the earlier row that claimed the same AVI (the claim then stays with that row).
  std::optional<std::wstring> Claim(const std::wstring& outputPath, const std::wstring& rowName);

  // The key under which outputPath is claimed (exposed for tests).
  static std::wstring KeyOf(const std::wstring& outputPath);

 private:
  std::map<std::wstring, std::wstring> m_claims;  // key -> the row that claimed it
};
