#include "classlayer/DesktopOpener.h"

#include <QByteArray>
#include <QDesktopServices>
#include <QUrl>

#include "kernel/text_conv.h"

bool CDesktopOpener::Open(const std::wstring& path) {
  const auto bytes = kernel::WideToNarrow(path);
  if (!bytes || bytes->empty()) return false;
  // The file URL is built from the path's bytes, percent-encoded, so that a name whose bytes are
  // not UTF-8 still names the same file.
  const QByteArray raw(bytes->data(), static_cast<qsizetype>(bytes->size()));
  const QUrl url = QUrl::fromEncoded("file://" + raw.toPercentEncoding("/"), QUrl::StrictMode);
  return url.isValid() && QDesktopServices::openUrl(url);
}

CDesktopOpener& CDesktopOpener::Default() {
  static CDesktopOpener opener;
  return opener;
}
