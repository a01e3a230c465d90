// Two-component float vector: screen positions, texture coordinates and horizontal (x, z) math.
// A plain record of two floats, copied by value.
#pragma once

#include <cmath>

struct CMatMatrix22;

struct CMatVector2 {
  float x = 0.0f;
  float y = 0.0f;

  constexpr CMatVector2() = default;
  constexpr CMatVector2(float ax, float ay) : x(ax), y(ay) {}
  constexpr CMatVector2(const CMatVector2&) = default;
  constexpr CMatVector2& operator=(const CMatVector2&) = default;

  constexpr void Set(float ax, float ay) {
    x = ax;
    y = ay;
  }

  constexpr CMatVector2 operator+(const CMatVector2& o) const { return {x + o.x, y + o.y}; }
  constexpr CMatVector2 operator-(const CMatVector2& o) const { return {x - o.x, y - o.y}; }
  constexpr CMatVector2 operator*(float f) const { return {x * f, y * f}; }
  constexpr CMatVector2& operator+=(const CMatVector2& o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  constexpr CMatVector2& operator-=(const CMatVector2& o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  constexpr CMatVector2& operator*=(float f) {
    x *= f;
    y *= f;
    return *this;
  }
  constexpr bool operator==(const CMatVector2&) const = default;

  constexpr float Dot(const CMatVector2& o) const { return x * o.x + y * o.y; }
  float Length() const { return std::sqrt(x * x + y * y); }
};

constexpr CMatVector2 operator*(float f, const CMatVector2& v) { return v * f; }

// Scales v to unit length in place. A zero vector is not checked for: the caller ensures v is not zero.
inline void NormalizeVector2(CMatVector2& v) { v *= 1.0f / v.Length(); }

// Component-wise product.
constexpr CMatVector2 MultiplyVector2(const CMatVector2& a, const CMatVector2& b) {
  return {a.x * b.x, a.y * b.y};
}
