// The playing one-shot effects of an effect manager: a slot per effect, the first free one reused; a
// stopped effect is deleted at the next update.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/visual/CEffect.h"

class CScnList;

namespace Game {

class CEffectSlots {
 public:
  struct Slot {
    bool active = false;
    std::unique_ptr<Visual::CEffect> effect;
  };

  // Takes the effect; answers its slot index.
  size_t Add(std::unique_ptr<Visual::CEffect> effect) {
    for (size_t i = 0; i < m_slots.size(); ++i) {
      if (!m_slots[i].active) {
        m_slots[i].active = true;
        m_slots[i].effect = std::move(effect);
        return i;
      }
    }
    m_slots.push_back(Slot{true, std::move(effect)});
    return m_slots.size() - 1;
  }
  // Playing effects advance; the others are deleted and free their slots.
  void Update(float seconds) {
    for (Slot& slot : m_slots) {
      if (!slot.active) continue;
      if (slot.effect && slot.effect->IsPlaying()) {
        slot.effect->Update(seconds);
      } else {
        slot.active = false;
        slot.effect.reset();
      }
    }
  }
  void AddNodes(CScnList& list) const {
    for (const Slot& slot : m_slots)
      if (slot.active && slot.effect) slot.effect->AddShadowCasters(list, false);
  }
  const std::vector<Slot>& Get() const { return m_slots; }
  size_t CountActive() const {
    size_t n = 0;
    for (const Slot& slot : m_slots) n += slot.active;
    return n;
  }

 private:
  std::vector<Slot> m_slots;
};

}  // namespace Game
