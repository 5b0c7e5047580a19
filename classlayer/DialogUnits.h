// Dialog units: a template's coordinates scale with its font. One horizontal unit is a quarter of
// the font's average character width and one vertical unit an eighth of its height, so a layout
// keeps its proportions whatever font or screen it meets. The backend measures its dialog font
// (the Qt backend in qt/DialogFont.h; on Win32 the system does it for the template's font).
#pragma once

// The font's base units: cx is the average width of the 52 Latin letters, rounded half up; cy is
// the font's height (ascent + descent). Both are at least 1.
struct CDialogBaseUnits {
  int cx;
  int cy;
};

// A rectangle in pixels; right and bottom lie just outside it.
struct CRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const CRect&) const = default;
};

// Converts a rectangle in dialog units to pixels: x and width by cx / 4, y and height by cy / 8,
// each rounded to the nearest pixel (halves away from zero).
CRect MapDialogRect(const CDialogBaseUnits& units, int x, int y, int cx, int cy);
