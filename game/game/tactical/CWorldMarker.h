// Effects that mark a place in the world: a looping or one-shot effect of one of five kinds, and the sets
// of three (selected soldier, previewed and confirmed destination) the mouse control keeps.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/base/CMatMatrix43.h"
#include "game/game/CWorldViewItem.h"

namespace Visual {
class CEffect;
class CTemplateManager;
}  // namespace Visual

namespace Game::BK {

class CWorldMarker : public CWorldViewItem {
 public:
  static constexpr uint32_t kKindCount = 5;
  static const uint32_t kTemplateIds[kKindCount];

  CWorldMarker(const CMatMatrix43& placement, uint32_t kind, Visual::CTemplateManager* templates);
  ~CWorldMarker() override;

  // Starts the effect looping at the placement.
  void Activate();
  void SetPlacement(const CMatMatrix43& placement);
  void AddToRenderList(CScnList& list, const CWorldViewPass& pass) override;

  uint32_t GetKind() const { return m_kind; }
  bool IsActive() const { return m_active; }
  void SetActive(bool active) { m_active = active; }
  const CMatMatrix43& GetPlacement() const { return m_placement; }
  Visual::CEffect* GetEffect() const { return m_effect.get(); }

 private:
  uint32_t m_kind;
  bool m_active = true;
  CMatMatrix43 m_placement;
  std::unique_ptr<Visual::CEffect> m_effect;
};

class CWorldMarkerSet {
 public:
  static constexpr uint32_t kKinds[3] = {0, 1, 3};

  explicit CWorldMarkerSet(Visual::CTemplateManager* templates);
  ~CWorldMarkerSet();

  // Every marker's effect starts; the markers stay hidden until placed.
  void Activate();
  // entry 0 to 2; unless keepPlaying, the effect plays once from the start.
  void Place(uint32_t entry, const CMatMatrix43& placement, bool keepPlaying);
  void CollectActive(std::vector<CWorldViewItem*>& items) const;
  // Kind 0 runs on the frame time, the others on the game's.
  void Update(float scaledSeconds, float frameSeconds);
  CWorldMarker& Get(uint32_t entry) { return *m_markers[entry % 3]; }

 private:
  std::array<std::unique_ptr<CWorldMarker>, 3> m_markers;
};

}  // namespace Game::BK
