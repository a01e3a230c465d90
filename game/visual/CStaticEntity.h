// The entity every placed level object becomes: instances from its kind's template set, bounds for the
// trie and the draw distances, the render flags pushed down to its nodes, and its saved part state.
#pragma once

#include "code_shared/base/CMatBox.h"
#include "game/visual/CEntity.h"

class CBaseStreamIn;
struct CDspLight;

namespace Visual {

class CAnimation;
class CEffect;
class CPhysic;
class CResource;
class CTemplateSet;

class CStaticEntity : public CEntity {
 public:
  // The set is borrowed; noPhysics makes no body.
  CStaticEntity(const CTemplateSet& templateSet, const CMatMatrix43& transform, uint32_t id,
                uint32_t ownerValue, bool noPhysics);

  bool Update(float seconds) override;
  void OnReady() override;
  void UpdateWorldBounds() override;

  // False, changing nothing, while a template is not resolved; activates "default" once they all are.
  bool TryActivate();
  void ApplyRenderFlags();
  void RecomputeBounds();
  // One bool, then the resource's state when it is set. False when the stream ended too soon.
  bool ReadState(CBaseStreamIn& in);
  void BuildShadowVolumes(bool enable, uint8_t mask, const CDspLight& light, float extrusion, float bias);

  const CMatBox& GetLocalBounds() const { return m_localBounds; }
  const CMatBox& GetWorldBounds() const { return m_worldBounds; }
  // The box the trie places the entity by.
  const CMatBox& GetWorldBox() const { return m_worldBounds; }
  float GetSize() const { return m_size; }
  CResource* GetResource() const { return m_resource; }
  CResource* GetShadowResource() const { return m_shadowResource; }
  CAnimation* GetAnimation() const { return m_animation; }
  CTemplateInstance* GetEffect() const { return m_effect; }
  CPhysic* GetPhysic() const { return m_physic; }

 private:
  const CTemplateSet* m_templateSet;
  CMatBox m_localBounds;
  CMatBox m_worldBounds{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
  CResource* m_resource = nullptr;
  CResource* m_shadowResource = nullptr;
  CAnimation* m_animation = nullptr;
  CTemplateInstance* m_effect = nullptr;
  CPhysic* m_physic = nullptr;
  float m_size = 2.0f;
};

}  // namespace Visual
