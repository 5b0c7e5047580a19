// The Qt backend of the resources: icons from the program's Qt resources (":/icons/<id>.png").
#include "classlayer/Resources.h"

#include <QFile>
#include <QIcon>
#include <memory>

#include "classlayer/Backend.h"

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

std::wstring LoadModuleString(int) {
  return std::wstring();  // Qt programs keep no string table of their own
}
