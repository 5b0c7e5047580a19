/*
 * Picks the dialog font and measures the base units that turn template units into pixels.
 * DialogFont prefers the template's face, then any installed CJK-capable fallbacks;
 * DialogBaseUnits derives the average letter width and the line height.
 */
#include "classlayer/qt/DialogFont.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QString>
#include <QStringList>

namespace {

// Sans-serif families that carry the CJK ideographs, best first, then a Latin fallback.
const QStringList& SubstituteFamilies() {
  static const QStringList families = {
      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
      QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Droid Sans Fallback"),
      QStringLiteral("DejaVu Sans")};
  return families;
}

}  // namespace

CDialogBaseUnits DialogBaseUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const int width = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // The width is the 52 letters' total over 26, halved with rounding: a total of 338 gives 13,
  // then (13 + 1) / 2 = 7.
  CDialogBaseUnits units{(width / 26 + 1) / 2, metrics.ascent() + metrics.descent()};
  if (units.cx < 1) units.cx = 1;
  if (units.cy < 1) units.cy = 1;
  return units;
}

QFont DialogFont(const std::wstring& face, int pointSize) {
  const QString family = QString::fromStdWString(face);
  QStringList families;
  if (QFontDatabase::hasFamily(family)) families << family;
  for (const QString& candidate : SubstituteFamilies()) {
    if (QFontDatabase::hasFamily(candidate)) families << candidate;
  }
  // With no listed family installed, the requested name alone lets Qt pick its own substitute.
  if (families.isEmpty()) families << family;
  QFont font;
  font.setFamilies(families);
  font.setPointSize(pointSize);
  return font;
}
