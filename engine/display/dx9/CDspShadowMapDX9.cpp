// The shadow map's textures and view.
#include "engine/display/dx9/CDspShadowMapDX9.h"

#include "engine/display/CDspMain.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspView.h"

CDspShadowMapDX9::CDspShadowMapDX9(int width, int height)
    : CDspShadowMap(width, height),
      m_target(
          std::make_unique<CDspRendertargetTexture>(uint32_t(width), uint32_t(height), 16, false, false)),
      m_depth(std::make_unique<CDspDepthTexture>(uint32_t(width), uint32_t(height))) {
  if (CDspMain* display = CDspMain::Get())
    m_view = display->CreateTextureView(m_target.get(), 0, m_depth.get(), 1);
}

CDspShadowMapDX9::~CDspShadowMapDX9() {
  // The view goes before the textures it renders into.
  if (m_view) m_view->Release();
  m_view = nullptr;
}
