// Light records: plain values used by the render context, the render list and the level lights.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatVector3.h"

// Colour, type (1 directional, 2 point, 3 spot), range, intensity, position and shadow flag.
struct CDspLight {
  float color[3] = {1.0f, 0.0f, 1.0f};
  int type = 2;
  float range = 0.0f;
  float intensity = 1.0f;
  CMatVector3 position;
  int shadow = 0;

  CDspLight() = default;
  explicit CDspLight(int lightType) : type(lightType) {}
  CDspLight(const CDspLight&) = default;
  CDspLight& operator=(const CDspLight&) = default;

  void Set(const float colorIn[3], int typeIn, const CMatVector3& positionIn, float rangeIn,
           float intensityIn, int shadowIn);
};

// A point light (type 2).
void InitPointLight(const CMatVector3& position, const float color[3], CDspLight& out, float range,
                    float intensity, int shadow);

struct CDspDirectionalLight {
  float color[3] = {1.0f, 0.0f, 1.0f};
  int type = 1;
  CMatVector3 direction;  // normalised; a zero vector stays zero

  CDspDirectionalLight() = default;
  CDspDirectionalLight(const CDspDirectionalLight&) = default;
  CDspDirectionalLight& operator=(const CDspDirectionalLight&) = default;

  // Colour (1, 0, 1), type 1 and the normalised direction.
  void SetDirection(const CMatVector3& directionIn);
  void Set(const CMatVector3& directionIn, const float colorIn[3]);
};

struct CDspSpotLight : CDspLight {
  CMatVector3 direction{0.0f, -1.0f, 0.0f};  // normalised
  float cone = 1.5707964f;                   // the full opening, radians
  float softEdge = 0.0f;                     // radians added outside the cone
  float falloff = 1.0f;
  uint32_t number = 0;  // the level lamp it comes from (numbered from 1); 0 for any other light

  CDspSpotLight() : CDspLight(3) {}
  CDspSpotLight(const CDspSpotLight&) = default;
  CDspSpotLight& operator=(const CDspSpotLight&) = default;

  void Set(const float colorIn[3], const CMatVector3& positionIn, const CMatVector3& directionIn,
           float rangeIn, float intensityIn, float coneIn, float softEdgeIn, float falloffIn);
  // The base fields as a type-2 light; true when cone plus soft edge spans the full circle.
  bool ToPointLight(CDspLight& out) const;
};
