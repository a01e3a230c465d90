// The record through which perception sees and hears a soldier or a combat item, and its two formulas:
// adding noise of a kind, and the visibility factor of an observed soldier.
#pragma once

#include <cstdint>

namespace Logic::BK {

struct CPerceptionConfig;

class CPerceptionAttractor {
 public:
  float noiseLevel = 0.0f;
  float armourValue = 0.0f;
  float camouflage = 0.0f;
  float noiseInput = 0.0f;
  float noiseDecayRate = 0.0f;
  float visibility = 1.0f;
  float illuminationTimer = 3.4028235e38f;
  const CPerceptionConfig* perception = nullptr;

  // Takes this step's noise input as a new peak (fading to 0 in one second) or lets the level decay.
  void UpdateNoise(float dt);
};

// Noise input += loudness of kind k x amount. A kind outside the table, or no configuration, adds nothing.
void AddNoise(CPerceptionAttractor& attractor, int32_t kind, float amount);
float GetVisibilityFactor(const CPerceptionAttractor& attractor, bool alerted);

}  // namespace Logic::BK
