/*
 * Turns the noise of one step into a fading level, and light, armour and camouflage into a
 * visibility factor.
 */
#include "game/logic/tactical/CPerceptionAttractor.h"

#include <algorithm>

#include "game/logic/ai/CPerceptionConfig.h"

namespace Logic::BK {

void CPerceptionAttractor::UpdateNoise(float dt) {
  if (noiseInput > noiseLevel) {
    noiseLevel = noiseInput;
    noiseDecayRate = noiseInput;
  } else {
    noiseLevel = std::max(0.0f, noiseLevel - noiseDecayRate * dt);
  }
  noiseInput = 0.0f;
}

void AddNoise(CPerceptionAttractor& attractor, int32_t kind, float amount) {
  if (!attractor.perception || kind < 0 || kind >= CPerceptionConfig::kNoiseLevels) return;
  attractor.noiseInput += attractor.perception->noise[kind] * amount;
}

float GetVisibilityFactor(const CPerceptionAttractor& attractor, bool alerted) {
  constexpr float kWeight = 0.5f;
  const float camouflageTerm = kWeight * (1.0f - attractor.camouflage);
  if (alerted) return 0.5f + camouflageTerm;
  // With visibility 0.6 and armour 0.5, dark is 0.4 x 1.5 = 0.6; camouflage 0.5 then gives 0.2 +
  // 0.25 = 0.45. Alerted observers ignore darkness.
  const float dark = std::clamp((1.0f - attractor.visibility) * (attractor.armourValue + 1.0f), 0.0f, 1.0f);
  return 0.5f * (1.0f - dark) + camouflageTerm;
}

}  // namespace Logic::BK
