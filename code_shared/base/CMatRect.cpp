#include "code_shared/base/CMatRect.h"

#include <utility>

void CMatRect::Clip(CMatRect& other) const {
  if (other.left < left) other.left = left;
  if (other.right > right) other.right = right;
  if (left > other.right) other.right = left;
  if (other.top < top) other.top = top;
  if (other.bottom > bottom) other.bottom = bottom;
  if (top > other.bottom) other.bottom = top;
}

void CMatRect::Normalize() {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
}

namespace {

enum : int { kLeft = 1, kRight = 2, kBottom = 4, kTop = 8 };

int OutCode(const CMatRect& r, const CMatVector2& p) {
  int code = 0;
  if (p.y < r.top) code |= kTop;
  if (p.y > r.bottom) code |= kBottom;
  if (p.x < r.left) code |= kLeft;
  if (p.x > r.right) code |= kRight;
  return code;
}

}  // namespace

int ClipLineToRect(const CMatRect& rect, CMatVector2& p0, CMatVector2& p1) {
  int c0 = OutCode(rect, p0);
  int c1 = OutCode(rect, p1);
  // Each step puts one point onto one edge, so a handful of steps settles any segment; the bound only
  // guards against rounding that could otherwise bounce a point between two edges at a corner.
  for (int step = 0; step < 16 && (c0 & c1) == 0; ++step) {
    if (c0 == 0 && c1 == 0) return 1;
    const bool first = c0 != 0;
    const int code = first ? c0 : c1;
    const float x0 = p0.x, y0 = p0.y, x1 = p1.x, y1 = p1.y;
    CMatVector2 p;
    if (code & kBottom) {
      p = {x0 + (rect.bottom - y0) * (x1 - x0) / (y1 - y0), rect.bottom};
    } else if (code & kTop) {
      p = {x0 + (rect.top - y0) * (x1 - x0) / (y1 - y0), rect.top};
    } else if (code & kLeft) {
      p = {rect.left, y0 + (rect.left - x0) * (y1 - y0) / (x1 - x0)};
    } else {
      p = {rect.right, y0 + (rect.right - x0) * (y1 - y0) / (x1 - x0)};
    }
    if (first) {
      p0 = p;
      c0 = OutCode(rect, p0);
    } else {
      p1 = p;
      c1 = OutCode(rect, p1);
    }
  }
  return 2;
}
