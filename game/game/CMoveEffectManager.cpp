/*
 * Turns one contact of a moving body into effects by testing the triggers of its move type in two
 * stages. Evaluate first tests speed, height and water, then casts a ray down for the ground's
 * distance and material, and starts the trigger's cooldown when both stages pass. Cooldown
 * distance runs down in Evaluate but cooldown time in Update, so both calls are needed for both
 * limits to work.
 */
#include "game/game/CMoveEffectManager.h"

#include <cmath>

#include "code_shared/base/CMatMatrix33.h"
#include "engine/physics/CPskMain.h"
#include "engine/physics/CPskRaycastHit.h"
#include "game/game/CMoveEffectRules.h"
#include "game/visual/CWaterScene.h"

namespace Game {

CMoveEffectManager::CMoveEffectManager(Visual::CWaterScene* water, const CMoveEffectRules* rules,
                                       Ground::CManager* ground, CPskMain* physics)
    : m_water(water), m_rules(rules), m_ground(ground), m_physics(physics) {}

CMoveEffectManager::~CMoveEffectManager() = default;

float CMoveEffectManager::ContactYaw(const CMatMatrix43& contact) {
  const CMatVector3* r = contact.rotation.row;
  float yaw;
  // When row 1 lies along x, the x parts of rows 0 and 2 are near zero and give no angle, so the z
  // parts are used.
  if (std::fabs(r[1].x) > 0.999f) {
    yaw = std::atan2(r[0].z, r[2].z);
  } else {
    yaw = std::atan2(-r[2].x, r[0].x);
    if (r[1].y < 0.0f) yaw = -yaw;
  }
  return yaw + 1.5707964f;
}

void CMoveEffectManager::Evaluate(uint32_t moveType, uint32_t key, int32_t contact,
                                  const CMatMatrix43& contactTransform, const CMatBox& box,
                                  const CMatMatrix43& transform, float, const CMatVector3& displacement,
                                  float speed, uint32_t flags) {
  if (m_rules == nullptr) return;
  const auto& triggers = m_rules->GetTriggers(moveType);
  if (triggers.empty()) return;
  float ratio = 0.0f;
  Visual::CWaterHit water;
  if (m_water != nullptr && m_water->QueryWater(box, transform, water))
    ratio = water.submerged < 0.0f ? 0.0f : (water.submerged > 1.0f ? 1.0f : water.submerged);
  const float yaw = ContactYaw(contactTransform);
  const CMatVector3& foot = contactTransform.translation;
  const CMatVector3 start = foot + CMatVector3(0.0f, 8.0f, 0.0f);
  const CMatMatrix33 rotation = CMatMatrix33::FromAxisRotation(1, yaw);
  const float height = foot.y - transform.translation.y;
  const float moved = displacement.Length();
  bool cast = false;
  CPskRaycastHit hit(false);
  for (const auto& trigger : triggers) {
    if (trigger->contact != contact) continue;
    // A key seen for the first time gets a zero cooldown, so its trigger can fire at once.
    Cooldown& c = m_cooldowns[Key(key, trigger->id)];
    const CMoveEffectCondition* condition = trigger->condition;
    const bool quick = condition != nullptr && condition->Test(speed, height, ratio);
    if (!quick) c.waiting = false;
    c.distance -= moved;
    // Either limit running out is enough: after a cooldown of 0.5 s and 2 units, moving 2 units
    // arms the trigger before the time is up.
    const bool armed = (c.seconds <= 0.0f || c.distance <= 0.0f) && !c.waiting && quick;
    if (!armed || trigger->action == nullptr) continue;
    // One ray per evaluation, shared by the triggers that need it.
    if (!cast) {
      cast = true;
      if (m_physics != nullptr)
        hit = m_physics->Raycast(start, CMatVector3(0.0f, -1.0f, 0.0f), 0x301, 50.0f, true);
    }
    // A miss fires nothing and starts no cooldown, so the next evaluation can try again.
    if (!hit.m_hit) continue;
    // The ray starts 8 above the foot, so a hit at 9.5 means ground 1.5 below it. The condition
    // cannot be null here, because quick required it.
    if (!condition->TestOnGround(speed, hit.m_distance - 8.0f, ratio, hit.m_materialIndex)) continue;
    c.seconds = condition->cooldownSeconds;
    c.distance = condition->cooldownDistance;
    c.waiting = condition->rearm;
    if (auto effect = trigger->action->Apply(CMatMatrix43(rotation, hit.m_position), yaw, m_ground)) {
      effect->SetNodeFlags(0x100, true);
      if ((flags & 1) != 0) effect->SetNodeFlags(0x1, false);
      effect->Play(false);
      m_slots.Add(std::move(effect));
      if (m_played) m_played(hit.m_position);
    }
  }
}

void CMoveEffectManager::Update(float seconds) {
  for (auto& [key, c] : m_cooldowns) c.seconds -= seconds;
  m_slots.Update(seconds);
}

void CMoveEffectManager::AddToRenderList(CScnList& list, const CWorldViewPass& pass) {
  if (!pass.reflection) m_slots.AddNodes(list);
}

CMoveEffectManager::Cooldown CMoveEffectManager::GetCooldown(uint32_t key, uint32_t trigger) const {
  // Looks up without adding, so asking about an unknown pair leaves no entry behind.
  auto it = m_cooldowns.find(Key(key, trigger));
  return it != m_cooldowns.end() ? it->second : Cooldown{};
}

}  // namespace Game
