// One released cell of smoke or gas. Smoke only hides; gas also hurts the soldiers inside it twice a second.
#pragma once

#include "game/logic/tactical/CCombatItem.h"

namespace Logic::BK {

class CCombatItemEmission : public CCombatItem {
 public:
  static constexpr float kSmokeLifetime = 29.0f;
  static constexpr float kGasLifetime = 10.0f;
  static constexpr float kGasInterval = 0.5f;
  static constexpr float kGasExposure = 3.0f;

  // emissionType 0 smoke (kind 2), 1 gas (kind 3).
  CCombatItemEmission(CCombat& level, int32_t emissionType, int32_t side, int32_t ownerId,
                      const CMatVector3& position, float radius);
  static CCombatItemEmission* Create(CCombat& level, int32_t emissionType, int32_t side, int32_t ownerId,
                                     const CMatVector3& position, float radius);

  bool Update(float dt) override;
  void ApplyGas();

  int32_t GetEmissionType() const { return m_emissionType; }
  float GetRadius() const { return m_radius; }

 private:
  float m_radius;
  float m_gasTimer = 0.0f;
  int32_t m_emissionType;
};

}  // namespace Logic::BK
