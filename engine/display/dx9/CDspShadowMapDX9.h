// The Direct3D 9 shadow map: a render-target and a depth texture with the view that renders into them.
#pragma once

#include "engine/display/CDspShadowMap.h"

class CDspShadowMapDX9 : public CDspShadowMap {
 public:
  CDspShadowMapDX9(int width, int height) : CDspShadowMap(width, height) {}
};
