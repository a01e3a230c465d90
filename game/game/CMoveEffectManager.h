// A level's footstep effects: evaluates the move effect rules for one contact of a moving body against the
// ground under it, keeps a cooldown per contact and trigger, and plays, advances and draws what fired.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>

#include "code_shared/base/CMatBox.h"
#include "code_shared/base/CMatMatrix43.h"
#include "game/game/CEffectSlots.h"
#include "game/game/CWorldViewItem.h"

class CPskMain;

namespace Visual {
class CWaterScene;
}

namespace Game {

class CMoveEffectRules;
namespace Ground {
class CManager;
}

class CMoveEffectManager : public CWorldViewItem {
 public:
  struct Cooldown {
    float seconds = 0.0f;
    float distance = 0.0f;
    bool waiting = false;  // fired with re-arm: waits until the contact leaves its range once
  };

  // All borrowed; any may be null (no water; nothing fires without rules or physics).
  CMoveEffectManager(Visual::CWaterScene* water, const CMoveEffectRules* rules, Ground::CManager* ground,
                     CPskMain* physics);
  ~CMoveEffectManager() override;

  uint32_t NextKey() { return m_keyCounter++; }
  void Evaluate(uint32_t moveType, uint32_t key, int32_t contact, const CMatMatrix43& contactTransform,
                const CMatBox& box, const CMatMatrix43& transform, float unused,
                const CMatVector3& displacement, float speed, uint32_t flags);
  void Update(float seconds);
  void AddToRenderList(CScnList& list, const CWorldViewPass& pass) override;

  Cooldown GetCooldown(uint32_t key, uint32_t trigger) const;
  // Told where each effect a contact fired starts playing (tools and tests watch the steps so).
  using PlayedListener = std::function<void(const CMatVector3& at)>;
  void SetPlayedListener(PlayedListener listener) { m_played = std::move(listener); }
  const CEffectSlots& GetSlots() const { return m_slots; }
  // The yaw of a contact's rotation rows, turned a quarter.
  static float ContactYaw(const CMatMatrix43& contact);

 private:
  static uint64_t Key(uint32_t key, uint32_t trigger) { return (uint64_t(key) << 32) | trigger; }

  Visual::CWaterScene* m_water;
  const CMoveEffectRules* m_rules;
  Ground::CManager* m_ground;
  CPskMain* m_physics;
  uint32_t m_keyCounter = 0;
  std::unordered_map<uint64_t, Cooldown> m_cooldowns;
  CEffectSlots m_slots;
  PlayedListener m_played;
};

}  // namespace Game
