// What the harbour's pictures are checked against: where the scenario driver's camera shows a point of the
// level, and the light the quay's light-map pages hold (as harbour_visual.txt paints them).
#pragma once

#include <cmath>

#include "code_shared/base/CMatMatrix44.h"
#include "code_shared/base/CMatVector3.h"
#include "engine/display/CDspViewParameters.h"
#include "game/visual/terrain/tests/TerrainShaderReference.h"

namespace harbour_picture {

// The pixel of a width x height picture from eye along forward (field of view as the world view takes it)
// where the point projects; false behind the camera or within two pixels of the picture's edge.
inline bool Project(const CMatVector3& eye, const CMatVector3& forward, float fov, int width, int height,
                    const CMatVector3& p, int& x, int& y) {
  const CMatVector3 z = forward.Normalized();
  const CMatVector3 xAxis = CMatVector3::Cross(CMatVector3(0.0f, 1.0f, 0.0f), z).Normalized();
  const CMatVector3 yAxis = CMatVector3::Cross(z, xAxis);
  const CMatVector3 d = p - eye;
  const float cz = d.Dot(z);
  if (cz < 1.0f) return false;
  CMatMatrix44 projection;
  BuildPerspectiveProjection(projection, fov, float(width) / float(height), 1.0f, 1000.0f);
  const float nx = d.Dot(xAxis) * projection.m[0][0] / cz;
  const float ny = d.Dot(yAxis) * projection.m[1][1] / cz;
  x = int(std::lround((nx + 1.0f) * 0.5f * float(width)));
  y = int(std::lround((1.0f - ny) * 0.5f * float(height)));
  return x >= 2 && y >= 2 && x < width - 2 && y < height - 2;
}

// The light of the quay's light-map page texel at (x, z) (x 0..300, z 0..200; page 1 west of x 200, page 2
// east of it): the page's colour with alpha 1, which the light-map workers turn into a colour at full
// brightness and the brightness, so that colour x alpha is this again (up to the texture compression).
// Points within a texel of where two colours meet are filtered between them and are not asked for.
inline terrain_reference::V4 QuayLightMap(bool night, float x, float z) {
  auto rgb = [](float r, float g, float b) { return terrain_reference::V4{r / 255, g / 255, b / 255, 1.0f}; };
  if (night) return x < 200.0f ? rgb(51, 61, 102) : rgb(40, 50, 110);
  if (x >= 200.0f) return rgb(175, 170, 160);
  // The shadowed stretch behind the quay's edge: texels 22..25 of rows 26..29.
  if (x >= 137.5f && x < 162.5f && z >= 12.5f && z < 37.5f) return rgb(96, 94, 104);
  return rgb(150, 150, 165);
}

// The quay's stone (its colour page away from the joints).
inline terrain_reference::V3 QuayStone() { return {118 / 255.0f, 112 / 255.0f, 104 / 255.0f}; }

}  // namespace harbour_picture
