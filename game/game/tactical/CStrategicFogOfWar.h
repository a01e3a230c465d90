// The fog over the strategic map: hidden where no troop or own map object has looked lately. It is the
// alpha of a square render target (1 hidden, 0 seen) that grows back a little every drawn frame and that
// each reveal circle eats away; the satellite view draws the map through it.
#pragma once

#include <memory>
#include <vector>

class CDspRendertargetTexture;
class CDspScreenQuad;
class CDspStdTexture;
class CDspView;
class CShdPS_Blended;
class CShdPS_FogOfWar;
class CShdVS_FogOfWar;

namespace Game::BK {

// In map units: x to the right, y downwards.
struct CRevealCircle {
  float x = 0.0f;
  float y = 0.0f;
  float radius = 0.0f;
};

class CStrategicFogOfWar {
 public:
  static constexpr int kSize = 1024;
  // What the fog grows back by in one frame, and the alpha a circle's middle writes (whose square it takes
  // away through the blend).
  static constexpr float kRegrowth = 1.0f / 60.0f;
  static constexpr float kReveal = 0.25f;

  // Without a display nothing is made and updates do nothing.
  CStrategicFogOfWar();
  ~CStrategicFogOfWar();
  CStrategicFogOfWar(const CStrategicFogOfWar&) = delete;
  CStrategicFogOfWar& operator=(const CStrategicFogOfWar&) = delete;

  // Every drawn frame: the fog grows back, then each circle clears it; mapSize: the map's side. The first
  // update fogs the whole map first. A frame whose target cannot be drawn into changes nothing.
  void Update(const std::vector<CRevealCircle>& circles, float mapSize);

  // The fog, in the alpha channel; null without a display.
  CDspRendertargetTexture* GetMask() const { return m_mask.get(); }
  bool IsClearPending() const { return m_clearPending; }

 private:
  bool m_clearPending = true;
  std::unique_ptr<CDspStdTexture> m_circle;
  std::unique_ptr<CDspScreenQuad> m_quad;
  std::unique_ptr<CDspRendertargetTexture> m_mask;
  CDspView* m_view = nullptr;
  std::unique_ptr<CShdVS_FogOfWar> m_vertexShader;
  std::unique_ptr<CShdPS_FogOfWar> m_revealShader;
  std::unique_ptr<CShdPS_Blended> m_regrowShader;
};

}  // namespace Game::BK
