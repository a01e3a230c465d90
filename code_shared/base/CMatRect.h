// Float rectangle (left, top, right, bottom) of screen and interface areas, and the clipping of 2D
// segments against it.
#pragma once

#include "code_shared/base/CMatVector2.h"

struct CMatRect {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;

  constexpr CMatRect() = default;
  // From a position and a size.
  constexpr CMatRect(float x, float y, float width, float height)
      : left(x), top(y), right(x + width), bottom(y + height) {}
  constexpr CMatRect(const CMatRect&) = default;
  constexpr CMatRect& operator=(const CMatRect&) = default;
  constexpr bool operator==(const CMatRect&) const = default;

  constexpr float GetLeft() const { return left; }
  constexpr float GetTop() const { return top; }
  constexpr float GetWidth() const { return right - left; }
  constexpr float GetHeight() const { return bottom - top; }
  // The bottom edge.
  constexpr float GetW() const { return bottom; }
  constexpr float RectCenterX() const { return (left + right) * 0.5f; }
  constexpr float RectCenterY() const { return (top + bottom) * 0.5f; }
  // Left and top edges inside, right and bottom outside.
  constexpr bool RectContains(float x, float y) const {
    return left <= x && x < right && top <= y && y < bottom;
  }

  // Clips other in place to this rectangle; one wholly outside collapses onto this one's left or top edge.
  void Clip(CMatRect& other) const;
  // Swaps left/right and top/bottom where they are reversed.
  void Normalize();
};

// Clips the segment p0-p1 to rect in place (Cohen-Sutherland): 1 when a part of it is visible (both points
// then lie on or inside the rectangle), 2 when it lies wholly outside.
int ClipLineToRect(const CMatRect& rect, CMatVector2& p0, CMatVector2& p1);
