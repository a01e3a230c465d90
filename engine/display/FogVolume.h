// The scene's fog-volume record: filled by the volume-fog material, copied by the render list and packed
// into a draw's context (CDspContext::AddFogVolume).
#pragma once

#include "code_shared/base/CMatVector3.h"

struct FogVolume {
  CMatVector3 size;  // extents x, y, z
  CMatVector3 centre;
  float angle = 0.0f;  // rotation about y, radians
  float heightOffset = 0.0f;
  float color[3] = {0.0f, 0.0f, 0.0f};
  float distance = 0.0f;  // used as 1 / distance and as max(distance, 0) + height offset
  FogVolume* next = nullptr;

  void Set(const CMatVector3& sizeIn, const CMatVector3& centreIn, float angleIn, float heightOffsetIn,
           const float colorIn[3], float distanceIn, FogVolume* nextIn = nullptr) {
    size = sizeIn;
    centre = centreIn;
    angle = angleIn;
    heightOffset = heightOffsetIn;
    for (int i = 0; i < 3; ++i) color[i] = colorIn[i];
    distance = distanceIn;
    next = nextIn;
  }
  // The two corner fields and the six after them; the link stays.
  void Copy(const FogVolume& other) {
    size = other.size;
    centre = other.centre;
    angle = other.angle;
    heightOffset = other.heightOffset;
    for (int i = 0; i < 3; ++i) color[i] = other.color[i];
    distance = other.distance;
  }
  void Reset() {
    size.Clear();
    centre.Clear();
    angle = 0.0f;
    heightOffset = 0.0f;
    color[0] = 1.0f;
    color[1] = 0.0f;
    color[2] = 1.0f;
    distance = 1.0f;
  }
};
