#include "classlayer/Resources.h"

#include <QFile>
#include <QIcon>
#include <memory>
#include <utility>

namespace {

std::map<int, std::wstring>& Strings() {
  static std::map<int, std::wstring> strings;  // GUI thread only, see the header
  return strings;
}

}  // namespace

HICON LoadIconResource(int id) {
  // Loaded once per id and kept, as the platform keeps a shared icon.
  static std::map<int, std::unique_ptr<QIcon>> icons;  // GUI thread only, see the header
  auto it = icons.find(id);
  if (it == icons.end()) {
    const QString path = QStringLiteral(":/icons/%1.png").arg(id);
    it = icons.emplace(id, QFile::exists(path) ? std::make_unique<QIcon>(path) : nullptr).first;
  }
  return it->second.get();
}

void SetStringTable(std::map<int, std::wstring> table) {
  Strings() = std::move(table);
}

std::wstring LoadStringResource(int id) {
  const auto it = Strings().find(id);
  return it != Strings().end() ? it->second : std::wstring();
}
