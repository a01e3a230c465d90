/*
 * Reads a grid of heights and answers the height at a position by blending the four samples around
 * it. The constructor turns the extents into samples per unit, which GetHeight uses to map
 * positions to grid coordinates. Data that cannot be used gives a height of 0.
 */
#include "game/visual/CHeightfield.h"

#include <cmath>

#include "code_shared/base/CBaseStream.h"

namespace Visual {

namespace {

// 64 samples over 128 units give 0.5 per unit. A factor of 0 puts every finite position on the
// axis's first sample.
float HeightfieldPerUnit(uint32_t count, float extent) {
  if (count == 0 || !std::isfinite(extent) || extent == 0.0f) return 0.0f;
  const float perUnit = (1.0f / extent) * float(count);
  return std::isfinite(perUnit) ? perUnit : 0.0f;
}

}  // namespace

CHeightfield::CHeightfield(CBaseStreamIn& in) {
  uint32_t n = 0;
  in >> columns >> rows >> origin[0] >> origin[1] >> extent[0] >> extent[1] >> n;
  if (!in.CanHold(n, 4)) {
    in.MarkFailed();
    n = 0;
  }
  heights.resize(n);
  for (uint32_t i = 0; i < n; ++i) in >> heights[i];
  samplesPerUnit[0] = HeightfieldPerUnit(columns, extent[0]);
  samplesPerUnit[1] = HeightfieldPerUnit(rows, extent[1]);
  // A single sample becomes 80 whatever was read, and GetHeight returns it for every position.
  if (heights.size() == 1) heights[0] = 80.0f;
}

float CHeightfield::GetHeight(float x, float z) const {
  if (heights.empty()) return 0.0f;
  if (heights.size() == 1) return heights[0];
  // The 64-bit product cannot wrap, so a match keeps the indices below inside heights and rules
  // out zero columns or rows.
  if (uint64_t(columns) * rows != heights.size()) return 0.0f;
  const float lx = (x - origin[0]) * samplesPerUnit[0];
  const float lz = (z - origin[1]) * samplesPerUnit[1];
  if (!std::isfinite(lx) || !std::isfinite(lz)) return 0.0f;
  auto clampIndex = [](float v, uint32_t count) -> uint32_t {
    if (v <= 0.0f) return 0;
    if (v >= float(count - 1)) return count - 1;
    return uint32_t(v);
  };
  // The cell below, so that points off the grid's low edges take the edge's height, not a slope beyond it.
  const float cx = std::floor(lx), cz = std::floor(lz);
  // At lx 2.25 columns 2 and 3 are blended with weight 0.25. Past the high edge both indices clamp
  // to the last column, so the weight has no effect.
  const float fx = lx - cx, fz = lz - cz;
  const uint32_t x0 = clampIndex(cx, columns), x1 = clampIndex(cx + 1.0f, columns);
  const uint32_t z0 = clampIndex(cz, rows), z1 = clampIndex(cz + 1.0f, rows);
  const float h00 = heights[x0 + size_t(columns) * z0], h10 = heights[x1 + size_t(columns) * z0];
  const float h01 = heights[x0 + size_t(columns) * z1], h11 = heights[x1 + size_t(columns) * z1];
  const float top = h00 + (h10 - h00) * fx, bottom = h01 + (h11 - h01) * fx;
  return top + (bottom - top) * fz;
}

}  // namespace Visual
