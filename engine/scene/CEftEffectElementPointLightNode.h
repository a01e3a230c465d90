// The scene node of a light element: a point light of the render list at the element's position with
// the element's colour and radius. It has no geometry.
#pragma once

#include "engine/display/CDspLight.h"
#include "engine/scene/CEftEffectElementNode.h"

class CEftEffectElementPointLightNode : public CEftEffectElementNode {
 public:
  explicit CEftEffectElementPointLightNode(GcxEffectLightElement* element);

  void Update(float seconds) override;
  void UpdateBounds() override;
  void AddToRenderList(CScnList& list, CDspContext* context, CScnObjectRecord* record) override;

  const CDspLight& GetLight() const { return m_light; }

 private:
  GcxEffectLightElement* m_lightElement;
  CDspLight m_light{2};
};
