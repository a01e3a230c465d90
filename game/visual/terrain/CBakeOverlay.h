// One decal as the bake of a patch paints it: textures, placement relative to the patch, opacity, texture
// rectangle and the keys it is painted in order of.
#pragma once

#include <cstdint>

class CDspTexture;

namespace PatchGround {

struct CBakeOverlay {
  CDspTexture* colourTexture = nullptr;
  CDspTexture* normalTexture = nullptr;
  float centreU = 0, centreV = 0;  // from the patch box's min x and max z, world units
  float halfSizeU = 0, halfSizeV = 0;
  float rotation[4] = {1, 0, 0, 1};  // of minus the decal angle, row-major
  float opacity = 1.0f;
  float textureTransform[4] = {1, 1, 0, 0};  // u scale, v scale, u offset, v offset
  float heightMax = 0;
  uint32_t kind = 0;
  float threshold = 0, thresholdWidth = 0;
  int32_t order = 0;
  uint32_t subOrder = 0;
};

}  // namespace PatchGround
