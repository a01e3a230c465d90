// One water surface: a grid mesh drawn with a water material, whose texture layers are scaled to the grid
// and placed by four vectors in the node's material data. The node is flagged as water, so a view can
// leave it out and the reflection can be set up from it.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatRect.h"
#include "code_shared/base/CMatVector4.h"
#include "engine/display/CDspMaterialDynamicData.h"
#include "engine/scene/CScnNode.h"

class CDspMesh;
class CMtlWater;

inline constexpr uint8_t kScnWaterRecordVersion = 5;
inline constexpr uint32_t kScnWaterRecordSize = 57;  // after the node record

class CScnWaterMeshNode : public CScnNode {
 public:
  static constexpr uint32_t kVectorCount = 4;

  // material and mesh stay the caller's.
  CScnWaterMeshNode(const CMatMatrix43& transform, CMtlWater* material, CDspMesh* mesh);

  void Write(CBaseStreamOut& out) override;
  // Node record, then the water record of version 0 to 5. False, with the node unchanged, when either is
  // cut short.
  bool Read(CBaseStreamIn& in) override;
  CDspMaterialDynamicData* GetDynamicMaterialData() override { return &m_data; }
  // The mesh's bounds with y from the surface height less twice the waves' amplitude sum up to the height.
  void UpdateBounds() override;
  void AddToRenderList(CScnList& list, CDspContext* context, CScnObjectRecord* record) override;
  // A new node on the same material and mesh with this one's transform and flags; its material data
  // starts from the constructor's values.
  CScnNode* Clone() override;

  // Texture scales 1 / (columns x cell) and -1 / (cell x rows); vector 1 = (cell, 1, -cell, columns + 1).
  // Vector 0 keeps what the scales gave it before.
  void SetGrid(float cellSize, uint32_t columns, uint32_t rows);
  // Vector 0 = (width x scale u, height x scale v, left, top).
  void SetTextureRect(const CMatRect& rect);
  // An index past the four vectors changes nothing.
  void SetVector(uint32_t index, const CMatVector4& vector);
  const CMatVector4& GetVector(uint32_t index) const { return m_data.GetVectors()[index & 3]; }
  int32_t GetInteger(uint32_t index) const { return m_data.GetIntegers()[index & 1]; }
  float GetTextureScaleU() const { return m_scaleU; }
  float GetTextureScaleV() const { return m_scaleV; }
  CMtlWater* GetMaterial() const { return m_material; }
  CDspMesh* GetMesh() const { return m_mesh; }

 private:
  CMtlWater* m_material;
  CDspMesh* m_mesh;
  CDspMaterialDynamicData m_data{uint8_t(kVectorCount), 0};
  float m_scaleU = 1.0f;
  float m_scaleV = 1.0f;
};
