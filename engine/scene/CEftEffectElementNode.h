// The scene node of one element of a running effect; the kinds draw, play or light it.
#pragma once

#include "engine/scene/CScnNode.h"
#include "glowcraft/Gcx.h"

class CEftEffectElementNode : public CScnNode {
 public:
  explicit CEftEffectElementNode(GcxEffectElement* element) : m_element(element) {}

  // Fills the frame's per-particle vertices once the list took the node.
  virtual void PrepareInstances() {}
  virtual void SetMuted(bool /*on*/) {}

  GcxEffectElement* GetElement() const { return m_element; }

 protected:
  // The element's box relative to a position.
  CMatBox ElementBoxAround(const CMatVector3& position) const {
    const float* box = m_element->GetBoundingBox();
    if (!box) return m_localBox;
    return CMatBox(CMatVector3(box[0], box[1], box[2]) - position,
                   CMatVector3(box[3], box[4], box[5]) - position);
  }
  CMatVector3 ElementPosition() const {
    const float* p = m_element->GetPosition();
    return p ? CMatVector3(p[0], p[1], p[2]) : CMatVector3();
  }

  GcxEffectElement* m_element;
};
