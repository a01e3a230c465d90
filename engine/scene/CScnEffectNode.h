// The scene node of one effect instance: it owns the running effect, moves it with the node, bounds it by
// the effect's box and hands the effect's element nodes to the render list.
#pragma once

#include <cstdint>

#include "engine/scene/CScnNode.h"

class CEftEffect;
class CEftEffectTemplate;

class CScnEffectNode : public CScnNode {
 public:
  CScnEffectNode(CEftEffectTemplate* effectTemplate, const CMatMatrix43& transform);
  ~CScnEffectNode() override;

  void Update(float seconds) override;
  void UpdateBounds() override;
  // Looping effects first take the velocity, emission volume and lights of the record's context.
  void AddToRenderList(CScnList& list, CDspContext* context, CScnObjectRecord* record) override;
  void OnTransformChanged() override;
  // A new effect node of the same template at the same transform.
  CScnNode* Clone() override;

  // Sets or clears the bits on every element node; the node's own flags stay.
  void SetElementFlags(uint32_t bits, bool on);

  CEftEffectTemplate* GetTemplate() const { return m_effectTemplate; }
  CEftEffect* GetEffect() const { return m_effect; }

 private:
  CEftEffectTemplate* m_effectTemplate;
  CEftEffect* m_effect;
};
