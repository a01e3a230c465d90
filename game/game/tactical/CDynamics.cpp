/*
 * Holds all effect instances in one slot array, with a list of free slot indices for each kind.
 * Spawn takes an index from its kind's list, then places and plays that effect; Update advances
 * the active slots and hands an index back once its effect has stopped. Slots are not removed, so
 * an index stays good for the life of the pool. OnInitLevel comes before the first Spawn, since it
 * activates the part of the instances made at load.
 */
#include "game/game/tactical/CDynamics.h"

#include "engine/scene/CScnList.h"
#include "game/game/tactical/CPresentationRandom.h"
#include "game/visual/CEffect.h"
#include "game/visual/CTemplateManager.h"
#include "platform/win32/WinCrt.h"

namespace Game::BK {

// The kind passed to Spawn is the position in this table, so moving a row changes what callers
// fire: kind 0 is template 529 with 45 instances.
const std::array<CDynamics::Kind, CDynamics::kKindCount> CDynamics::kKinds = {{
    {529, 45},  {530, 45},  {531, 45},  {587, 45},  {532, 45},  {579, 45},  {580, 45},  {589, 45},
    {591, 45},  {594, 45},  {2900, 45}, {2901, 45}, {2902, 45}, {2903, 45}, {2904, 45}, {2905, 45},
    {2906, 45}, {2907, 45}, {2908, 45}, {2909, 45}, {5346, 45}, {5358, 45}, {5342, 45}, {5345, 45},
    {5338, 45}, {5343, 45}, {5337, 45}, {5339, 45}, {5344, 45}, {5340, 45}, {5376, 45}, {5357, 45},
    {5356, 45}, {5341, 45}, {2593, 2},  {2838, 2},  {2837, 2},  {2592, 2},  {2821, 2},  {2936, 5},
    {3267, 5},  {3268, 5},  {3269, 5},  {3270, 5},  {533, 5},   {2690, 5},  {2582, 5},  {2670, 5},
    {2689, 5},  {3829, 5},  {3784, 5},  {3785, 5},  {2591, 5},  {3956, 5},  {3927, 2},  {3926, 2},
    {3912, 2},
}};

CDynamics::CDynamics(Visual::CTemplateManager* templates) {
  for (uint32_t kind = 0; kind < kKindCount; ++kind) {
    m_templates[kind] =
        templates != nullptr ? templates->GetEffectTemplate(kKinds[kind].templateId) : nullptr;
    if (m_templates[kind] == nullptr) continue;
    for (uint32_t i = 0; i < kKinds[kind].instances; ++i) AddInstance(kind);
  }
}

CDynamics::~CDynamics() = default;

void CDynamics::AddInstance(uint32_t kind) {
  Slot slot;
  slot.kind = kind;
  slot.effect =
      std::make_unique<Visual::CEffect>(m_templates[kind], uint32_t(Game::BK::PresentationRand() % 10000));
  slot.effect->SetNodeFlags(0x100, true);
  // Pushed before the slot itself, while the array's size still equals the index the new slot will
  // get.
  m_free[kind].push_back(uint32_t(m_slots.size()));
  m_slots.push_back(std::move(slot));
}

void CDynamics::OnInitLevel(CWaterManager* water, CMoveEffectManager* move) {
  m_water = water;
  m_move = move;
  for (Slot& slot : m_slots) slot.effect->ActivatePart("default");
}

void CDynamics::Spawn(uint32_t kind, const CMatMatrix43& placement) {
  if (kind >= kKindCount || m_templates[kind] == nullptr) return;
  std::vector<uint32_t>& free = m_free[kind];
  if (free.empty()) {
    AddInstance(kind);
    // A slot made after OnInitLevel has missed its activation, so it is done here.
    m_slots.back().effect->ActivatePart("default");
  }
  const uint32_t index = free.back();
  free.pop_back();
  // Taken only after the pool may have grown, because growing can move the slots and would leave
  // an earlier reference dangling.
  Slot& slot = m_slots[index];
  slot.active = true;
  slot.effect->SetTransform(placement);
  slot.effect->Play(false);
  ++m_active;
}

void CDynamics::Update(float seconds) {
  for (uint32_t i = 0; i < m_slots.size(); ++i) {
    Slot& slot = m_slots[i];
    if (!slot.active) continue;
    if (slot.effect->IsPlaying()) {
      slot.effect->Update(seconds);
    } else {
      // An effect that ends during its own Update above keeps its slot until the next call finds
      // it stopped.
      slot.active = false;
      m_free[slot.kind].push_back(i);
      --m_active;
    }
  }
}

void CDynamics::AddToRenderList(CScnList& list, const CWorldViewPass& pass) {
  if (pass.reflection) return;
  for (const Slot& slot : m_slots)
    if (slot.active) slot.effect->AddShadowCasters(list, false);
}

}  // namespace Game::BK
