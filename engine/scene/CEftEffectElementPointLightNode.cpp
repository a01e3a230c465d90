/*
 * Copies a light element's position, colour and radius into a point light on each update and hands
 * that light to the render list, which so gets the values of the last update.
 */
#include "engine/scene/CEftEffectElementPointLightNode.h"

#include "engine/scene/CScnList.h"

CEftEffectElementPointLightNode::CEftEffectElementPointLightNode(GcxEffectLightElement* element)
    : CEftEffectElementNode(element), m_lightElement(element) {
  m_flags |= kScnNodeUnlit;
  // Not drawable, as the node has a light to add but no mesh.
  m_flags = (m_flags & ~kScnNodeDrawable) | kScnNodeListParticipant;
  UpdateBounds();
  UpdateWorldBox();
}

void CEftEffectElementPointLightNode::Update(float) {
  UpdateBounds();
  const CMatVector3 position = ElementPosition();
  m_transform = CMatMatrix43(CMatMatrix33(), position);
  UpdateWorldBox();
  OnTransformChanged();
  // Without a colour from the element the light keeps its last one.
  if (const float* color = m_lightElement->GetColor())
    for (int i = 0; i < 3; ++i) m_light.color[i] = color[i];
  m_light.range = m_lightElement->GetRadius();
  m_light.position = position;
}

void CEftEffectElementPointLightNode::UpdateBounds() { m_localBox = ElementBoxAround(ElementPosition()); }

void CEftEffectElementPointLightNode::AddToRenderList(CScnList& list, CDspContext*, CScnObjectRecord*) {
  list.AddPointLight(m_light);
}
