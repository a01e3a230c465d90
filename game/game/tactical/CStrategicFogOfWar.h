// The fog over the strategic map: hidden where no troop or own map object has looked lately. It is the
// alpha of a square render target (1 hidden, 0 seen) that grows back a little every drawn frame and that
// each reveal circle eats away; the satellite view draws the map through it.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "code_shared/base/CMatRect.h"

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
  bool operator==(const CRevealCircle& other) const {
    return x == other.x && y == other.y && radius == other.radius;
  }
};

class CStrategicFogOfWar {
 public:
  static constexpr int kSize = 1024;
  // What the fog grows back by in one frame, and the alpha a circle's middle writes (whose square it takes
  // away through the blend).
  static constexpr float kRegrowth = 1.0f / 60.0f;
  static constexpr float kReveal = 0.25f;
  // The updates with the same circles on the same map after which the mask is settled. Each pixel's alpha
  // then goes through the same non-decreasing step from update to update, which on the 8-bit target comes
  // to rest within 255 updates: further ones would write what it holds, and are left out.
  static constexpr int kSettlingUpdates = 256;
  // The updates that bring any alpha back to full: the regrowth lands as 4 or 5 steps of the 8-bit target.
  // Beyond the squares the circles of that many updates drew the mask is full, and the regrowth, which
  // could not raise it, covers those squares alone.
  static constexpr int kRegrowthUpdates = 64;

  // Without a display nothing is made and updates do nothing.
  CStrategicFogOfWar();
  ~CStrategicFogOfWar();
  CStrategicFogOfWar(const CStrategicFogOfWar&) = delete;
  CStrategicFogOfWar& operator=(const CStrategicFogOfWar&) = delete;

  // Every drawn frame: the fog grows back, then each circle clears it; mapSize: the map's side. The first
  // update fogs the whole map first. A frame whose target cannot be drawn into changes nothing, and one
  // that would not change the settled mask draws nothing.
  void Update(const std::vector<CRevealCircle>& circles, float mapSize);

  // The fog, in the alpha channel; null without a display.
  CDspRendertargetTexture* GetMask() const { return m_mask.get(); }
  bool IsClearPending() const { return m_clearPending; }

 private:
  bool m_clearPending = true;
  // The circles and map of the last update drawn, and how many updates in a row drew them.
  std::vector<CRevealCircle> m_lastCircles;
  float m_lastMapSize = 0.0f;
  int m_sameUpdates = 0;
  // The box round the squares of each of the last kRegrowthUpdates updates drawn, in the target's clip
  // space, newest last; none for an update without a square.
  std::deque<std::optional<CMatRect>> m_revealed;
  std::unique_ptr<CDspStdTexture> m_circle;
  std::unique_ptr<CDspScreenQuad> m_quad;
  std::unique_ptr<CDspRendertargetTexture> m_mask;
  CDspView* m_view = nullptr;
  std::unique_ptr<CShdVS_FogOfWar> m_vertexShader;
  std::unique_ptr<CShdPS_FogOfWar> m_revealShader;
  std::unique_ptr<CShdPS_Blended> m_regrowShader;
};

}  // namespace Game::BK
