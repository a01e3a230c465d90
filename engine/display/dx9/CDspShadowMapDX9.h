// The Direct3D 9 shadow map: an R32F render target and a depth texture with the texture view that
// renders the casters into them.
#pragma once

#include <memory>

#include "engine/display/CDspShadowMap.h"

class CDspShadowMapDX9 : public CDspShadowMap {
 public:
  CDspShadowMapDX9(int width, int height);
  ~CDspShadowMapDX9() override;
  CDspTexture* GetRenderTarget() const override { return m_target.get(); }
  CDspTexture* GetDepthTexture() const override { return m_depth.get(); }

 private:
  std::unique_ptr<CDspTexture> m_target;
  std::unique_ptr<CDspTexture> m_depth;
};
