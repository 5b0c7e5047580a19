// Whether a process id names no live process any more, for tests that check that a converter (or
// any child) has ended: it is gone, or it is a zombie that only waits to be reaped.
#pragma once

#include <fstream>
#include <string>

inline bool IsProcessGone(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return true;
  // The state follows the command name, which is in parentheses and may hold anything.
  const auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}
