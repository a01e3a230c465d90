// The fog over the strategic map: hidden where no troop or own map object has looked lately.
#pragma once

#include <vector>

namespace Game::BK {

// In map units: x to the right, y downwards.
struct CRevealCircle {
  float x = 0.0f;
  float y = 0.0f;
  float radius = 0.0f;
};

class CStrategicFogOfWar {
 public:
  CStrategicFogOfWar();
  ~CStrategicFogOfWar();
  CStrategicFogOfWar(const CStrategicFogOfWar&) = delete;
  CStrategicFogOfWar& operator=(const CStrategicFogOfWar&) = delete;

  // Every drawn frame: the fog grows back, then each circle clears it; mapSize: the map's side.
  void Update(const std::vector<CRevealCircle>& circles, float mapSize);
};

}  // namespace Game::BK
