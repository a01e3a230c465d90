// Pooled short-lived effects fired by kind at a placement: every instance is made when the configuration
// loads, a finished one returns to its kind's free list, and a kind grows only when its pool runs dry.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/base/CMatMatrix43.h"
#include "game/game/CWorldViewItem.h"

namespace Visual {
class CEffect;
class CEffectTemplate;
class CTemplateManager;
}  // namespace Visual

namespace Game {
class CMoveEffectManager;
class CWaterManager;
}  // namespace Game

namespace Game::BK {

class CDynamics : public CWorldViewItem {
 public:
  static constexpr uint32_t kKindCount = 57;
  struct Kind {
    uint32_t templateId;
    uint32_t instances;
  };
  static const std::array<Kind, kKindCount> kKinds;

  struct Slot {
    uint32_t kind = 0;
    bool active = false;
    std::unique_ptr<Visual::CEffect> effect;
  };

  explicit CDynamics(Visual::CTemplateManager* templates);
  ~CDynamics() override;
  CDynamics(const CDynamics&) = delete;
  CDynamics& operator=(const CDynamics&) = delete;

  // Records the level's managers and activates every effect's part "default".
  void OnInitLevel(CWaterManager* water, CMoveEffectManager* move);
  // Plays one effect of the kind once at the placement; a kind without a template does nothing.
  void Spawn(uint32_t kind, const CMatMatrix43& placement);
  void Update(float seconds);
  void AddToRenderList(CScnList& list, const CWorldViewPass& pass) override;

  const std::vector<Slot>& GetSlots() const { return m_slots; }
  const std::vector<uint32_t>& GetFreeList(uint32_t kind) const { return m_free[kind % kKindCount]; }
  int32_t GetActiveCount() const { return m_active; }
  Visual::CEffectTemplate* GetTemplate(uint32_t kind) const {
    return kind < kKindCount ? m_templates[kind] : nullptr;
  }

 private:
  void AddInstance(uint32_t kind);

  std::array<Visual::CEffectTemplate*, kKindCount> m_templates{};
  std::vector<Slot> m_slots;
  std::array<std::vector<uint32_t>, kKindCount> m_free;
  int32_t m_active = 0;
  CWaterManager* m_water = nullptr;
  CMoveEffectManager* m_move = nullptr;
};

}  // namespace Game::BK
