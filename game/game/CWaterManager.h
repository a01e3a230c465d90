// A level's splashes and ripples: evaluates the water effect rules for a moving body, keeps a cooldown
// per body and trigger, and plays, advances and draws the effects that fired.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "code_shared/base/CMatBox.h"
#include "code_shared/base/CMatMatrix43.h"
#include "game/game/CEffectSlots.h"
#include "game/game/CWorldViewItem.h"

namespace Visual {
class CWaterScene;
}

namespace Game {

class CWaterEffectRules;

class CWaterManager : public CWorldViewItem {
 public:
  struct Cooldown {
    float seconds = 0.0f;
    float distance = 0.0f;
  };

  // Both borrowed; either may be null (nothing then fires).
  CWaterManager(Visual::CWaterScene* water, const CWaterEffectRules* rules);
  ~CWaterManager() override;

  // Each body that evaluates draws its own key.
  uint32_t NextKey() { return m_keyCounter++; }
  // box: the body's box in its own space, placed by transform; displacement: this frame's movement.
  void Evaluate(uint32_t key, uint32_t unused, const CMatBox& box, const CMatMatrix43& transform,
                const CMatVector3& displacement, float speed, float angle);
  void Update(float seconds);
  void AddToRenderList(CScnList& list, const CWorldViewPass& pass) override;

  Cooldown GetCooldown(uint32_t key, uint32_t trigger) const;
  const CEffectSlots& GetSlots() const { return m_slots; }

 private:
  Visual::CWaterScene* m_water;
  const CWaterEffectRules* m_rules;
  uint32_t m_keyCounter = 0;
  std::map<std::pair<uint32_t, uint32_t>, Cooldown> m_cooldowns;
  CEffectSlots m_slots;
};

}  // namespace Game
