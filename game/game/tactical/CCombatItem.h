// The visual of one rules combat item (a door, a mine, a smoke plume...): its mesh and effect from the
// combat resources, showing the part named after the item's state, drawn while its sphere is in view.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatSphere.h"
#include "game/game/CWorldViewItem.h"

class CDspViewFrustum;

namespace Logic::BK {
class CCombatItem;
}
namespace Visual {
class CEffect;
class CEffectTemplate;
class CResource;
class CResourceTemplate;
}  // namespace Visual

namespace Game::BK {

class CCombatItem : public Game::CWorldViewItem {
 public:
  static constexpr int kStateCount = 6;
  // The part shown for each rules state; state 5 is a removed item and never shown.
  static const char* const kStateParts[kStateCount];
  static const char* StatePart(int32_t state);

  CCombatItem(Visual::CResourceTemplate* resourceTemplate, Logic::BK::CCombatItem* item,
              Visual::CEffectTemplate* effectTemplate);
  ~CCombatItem() override;
  CCombatItem(const CCombatItem&) = delete;
  CCombatItem& operator=(const CCombatItem&) = delete;

  void ShowState(int32_t state);
  // A grenade's tracer: a ribbon through the points the grenade passes, fed every frame from where it was
  // thrown until it lands, then left to fade. Drawn whether or not the item's own sphere is in view.
  void AttachTracer(Visual::CEffectTemplate* tracerTemplate);
  Visual::CEffect* GetTracer() const { return m_tracer; }
  uint32_t GetTracerPoints() const { return m_tracerPoints; }
  // Frustums may be null (that view is not drawn).
  void Update(float seconds, const CDspViewFrustum* mainFrustum, const CDspViewFrustum* reflectionFrustum);
  void AddToRenderList(CScnList& list, const Game::CWorldViewPass& pass) override;

  Logic::BK::CCombatItem* GetLogicItem() const { return m_item; }
  Visual::CResource* GetResource() const { return m_resource; }
  Visual::CEffect* GetEffect() const { return m_effect; }
  bool IsVisible() const { return m_visible; }
  const CMatSphere& GetSphere() const { return m_sphere; }

 private:
  Logic::BK::CCombatItem* m_item;
  Visual::CResource* m_resource = nullptr;
  Visual::CEffect* m_effect = nullptr;
  Visual::CEffect* m_tracer = nullptr;
  CMatVector3 m_tracerOrigin;  // the tracer's frame: its nodes are kept relative to the throw
  uint32_t m_tracerPoints = 0;
  bool m_visible = false;
  // In item space; the world sphere follows the item.
  CMatSphere m_localSphere;
  CMatSphere m_sphere;
};

}  // namespace Game::BK
