// The Qt backend's dialog font and its base units (DialogUnits.h). Internal to the class layer's
// Qt backend, and for its tests.
#pragma once

#include <QFont>
#include <QRect>
#include <string>

#include "classlayer/DialogUnits.h"

CDialogBaseUnits DialogBaseUnits(const QFont& font);

// The font for a template's face and point size. Families missing on this machine are replaced
// by the first installed one of a list of CJK-capable sans-serif families, so that Chinese
// control texts stay legible ("MS Shell Dlg" is such a missing family on Linux).
QFont DialogFont(const std::wstring& face, int pointSize);

inline QRect ToQRect(const CRect& r) {
  return QRect(r.left, r.top, r.Width(), r.Height());
}
