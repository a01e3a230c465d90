// The scene node of a particle, orbiter, cluster, trail or lightning element: it draws the element's
// render data with its render template over the bridge's buffers, particle elements with a stream of
// per-particle vertices taken from the frame's dynamic buffer.
#pragma once

#include <cstdint>

#include "engine/scene/CEftEffectElementNode.h"
#include "engine/scene/CEftEffectElementRenderTemplate.h"

class CEftMesh;

class CEftEffectElementRenderNode : public CEftEffectElementNode {
 public:
  CEftEffectElementRenderNode(GcxEffectRenderElement* element,
                              CEftEffectElementRenderTemplate* renderTemplate);
  ~CEftEffectElementRenderNode() override;

  // The element's sort depth.
  bool GetDistance(const CMatVector3& point, float scale, float& distance) override;
  void Update(float seconds) override;
  void UpdateBounds() override;
  void AddToRenderList(CScnList& list, CDspContext* context, CScnObjectRecord* record) override;
  // Each particle record four times in a row, one per corner of its quad.
  void PrepareInstances() override;
  CDspMaterialDynamicData* GetDynamicMaterialData() override { return &m_dynamicData; }

  CEftEffectElementRenderTemplate* GetRenderTemplate() const { return m_renderTemplate; }
  GcxEffectRenderElement* GetRenderElement() const { return m_renderElement; }
  const CEftElementMaterialData& GetMaterialData() const { return m_dynamicData; }
  CEftMesh* GetMesh() const { return m_mesh; }
  float GetDepth() const { return m_depth; }

 private:
  void BuildMesh(const GcxRenderData* data);
  void CopyRecord(uint32_t slot, const GcxConstantBinding& binding);

  CEftEffectElementRenderTemplate* m_renderTemplate;
  GcxEffectRenderElement* m_renderElement;
  CEftElementMaterialData m_dynamicData;
  CEftMesh* m_mesh = nullptr;
  float m_depth = 0.0f;
};
