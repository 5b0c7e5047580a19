// The string table that the program registers, the same on every backend; what it lacks comes from
// the backend (LoadModuleString).
#include "classlayer/Resources.h"

#include <utility>

#include "classlayer/Backend.h"

namespace {

std::map<int, std::wstring>& Strings() {
  static std::map<int, std::wstring> strings;  // GUI thread only, see the header
  return strings;
}

}  // namespace

void SetStringTable(std::map<int, std::wstring> table) {
  Strings() = std::move(table);
}

std::wstring LoadStringResource(int id) {
  const auto it = Strings().find(id);
  return it != Strings().end() ? it->second : LoadModuleString(id);
}
