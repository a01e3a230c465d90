/*
 * Starts water effects for bodies touching water and keeps them running. Evaluate finds the water
 * at a body, tests that water template's triggers and passes new effects to the slots, which
 * Update advances and AddToRenderList draws. Cooldowns are kept per body key and trigger id, so
 * bodies do not block each other.
 */
#include "game/game/CWaterManager.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/CMatMatrix33.h"
#include "game/game/CWaterEffectRules.h"
#include "game/visual/CWaterScene.h"

namespace Game {

CWaterManager::CWaterManager(Visual::CWaterScene* water, const CWaterEffectRules* rules)
    : m_water(water), m_rules(rules) {}

CWaterManager::~CWaterManager() = default;

void CWaterManager::Evaluate(uint32_t key, uint32_t, const CMatBox& box, const CMatMatrix43& transform,
                             const CMatVector3& displacement, float speed, float angle) {
  if (m_water == nullptr || m_rules == nullptr) return;
  Visual::CWaterHit hit;
  if (!m_water->QueryWater(box, transform, hit)) return;
  const float radius = 0.5f * std::max(box.max.x - box.min.x, box.max.z - box.min.z);
  // The effect faces by the body's own yaw until the horizontal move exceeds 0.1 (0.01 squared),
  // below which its direction is too unsteady to use. A move along +x gives pi - pi/2, about 1.57.
  float yaw = transform.rotation.ToEulerAngles().y;
  if (displacement.x * displacement.x + displacement.z * displacement.z > 0.01f)
    yaw = 3.14159265f - std::atan2(displacement.x, displacement.z);
  const CMatMatrix43 placement(CMatMatrix33::FromAxisRotation(1, yaw),
                               CMatVector3(hit.point[0], hit.point[1], hit.point[2]));
  const float moved = displacement.Length();
  for (const auto& trigger : m_rules->GetTriggers(uint16_t(hit.templateId & 0xFFFF))) {
    Cooldown& c = m_cooldowns[{key, trigger->id}];
    // Distance runs down here on every call that finds water, even if nothing fires, while seconds
    // run down in Update. Whichever reaches zero first arms the trigger again.
    c.distance -= moved;
    const bool armed = c.seconds <= 0.0f || c.distance <= 0.0f;
    if (!armed || trigger->condition == nullptr || trigger->action == nullptr) continue;
    if (!trigger->condition->Test(speed, angle, radius, hit.submerged)) continue;
    // The cooldown restarts once the condition passes, even if the action has no effect to give.
    c.seconds = trigger->condition->cooldownSeconds;
    c.distance = trigger->condition->cooldownDistance;
    if (auto effect = trigger->action->Apply(placement)) {
      effect->SetNodeFlags(0x100, true);
      effect->Play(false);
      m_slots.Add(std::move(effect));
    }
  }
}

void CWaterManager::Update(float seconds) {
  for (auto& [key, c] : m_cooldowns) c.seconds -= seconds;
  m_slots.Update(seconds);
}

void CWaterManager::AddToRenderList(CScnList& list, const CWorldViewPass& pass) {
  // Reflection passes get no effect nodes.
  if (!pass.reflection) m_slots.AddNodes(list);
}

// Uses find, not the index operator, so asking about an unknown pair adds no entry.
CWaterManager::Cooldown CWaterManager::GetCooldown(uint32_t key, uint32_t trigger) const {
  auto it = m_cooldowns.find({key, trigger});
  return it != m_cooldowns.end() ? it->second : Cooldown{};
}

}  // namespace Game
