// A rectangle of the library's mathematics: left, top, right, bottom.
#pragma once

namespace glowcraft {

struct CMatRect {
  float left, top, right, bottom;

  CMatRect() = default;
  // From a corner and a size: right = x + width, bottom = y + height.
  constexpr CMatRect(float x, float y, float width, float height)
      : left(x), top(y), right(x + width), bottom(y + height) {}
  constexpr CMatRect(const CMatRect& r) = default;
  constexpr CMatRect& operator=(const CMatRect& r) = default;

  // Swaps left and right when left > right, then top and bottom when top > bottom.
  void Normalize();
};

}  // namespace glowcraft
