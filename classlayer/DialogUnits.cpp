/*
 * Converts dialog-unit rectangles to pixels, multiplying in 64 bits before the rounded division.
 */
#include "classlayer/DialogUnits.h"

namespace {

// Rounds halves away from zero: 5 * 7 / 4 = 8.75 gives 9, and -35 / 4 gives -9.
int MulDivRound(int value, int numerator, int denominator) {
  const long long product = static_cast<long long>(value) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : (product - half) / denominator);
}

}  // namespace

CRect MapDialogRect(const CDialogBaseUnits& units, int x, int y, int cx, int cy) {
  const int left = MulDivRound(x, units.cx, 4);
  const int top = MulDivRound(y, units.cy, 8);
  return CRect{left, top, left + MulDivRound(cx, units.cx, 4), top + MulDivRound(cy, units.cy, 8)};
}
