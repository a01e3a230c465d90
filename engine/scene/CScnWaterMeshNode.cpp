/*
 * Keeps a water surface's shader inputs, four vectors and two integers, in the node's own data and
 * hands them with the mesh and material to the render list. SetGrid derives the texture scales
 * that SetTextureRect multiplies into vector 0, so the grid has to be set first and the rectangle
 * after it. Bounds combine the mesh's extent with the height and wave amplitudes of the material's
 * template. Write and Read exchange the same data as a versioned record, and Read fills what older
 * versions lack.
 */
#include "engine/scene/CScnWaterMeshNode.h"

#include "engine/display/CDspMesh.h"
#include "engine/display/mtl/CMtlWater.h"
#include "engine/display/mtl/CMtlWaterTemplate.h"
#include "engine/scene/CScnList.h"

namespace {

void WaterWriteVector(CBaseStreamOut& out, const CMatVector4& v) { out << v.x << v.y << v.z << v.w; }

// One 32-bit value in the stream's byte order; false when it is not there.
bool WaterRead32(CBaseStreamIn& in, void* value) {
  if (!in.Read(value, 4)) return false;
  if (in.GetSwap()) ByteSwap(value, 4);
  return true;
}

// Fills a temporary first, so a vector cut short leaves v as it was.
bool WaterReadVector(CBaseStreamIn& in, CMatVector4& v) {
  CMatVector4 t;
  if (!WaterRead32(in, &t.x) || !WaterRead32(in, &t.y) || !WaterRead32(in, &t.z) || !WaterRead32(in, &t.w))
    return false;
  v = t;
  return true;
}

bool WaterReadInteger(CBaseStreamIn& in, int32_t& value) { return WaterRead32(in, &value); }

}  // namespace

CScnWaterMeshNode::CScnWaterMeshNode(const CMatMatrix43& transform, CMtlWater* material, CDspMesh* mesh)
    : CScnNode(transform), m_material(material), m_mesh(mesh) {
  m_flags |= kScnNodeWater | kScnNodeDrawable;
  RefreshBounds();
  // Both scales are still 1 here, so vector 0 starts as (1, 1, 0, 0).
  SetTextureRect(CMatRect(0, 0, 1, 1));
  SetVector(1, CMatVector4(0, -1, 0, 1));
  m_data.GetIntegers()[0] = m_data.GetIntegers()[1] = -1;
}

// With cell 2, 10 columns and 5 rows the scales become 0.05 and -0.1 and vector 1 becomes (2, 1,
// -2, 11). All three arguments must be nonzero, since they are divisors.
void CScnWaterMeshNode::SetGrid(float cellSize, uint32_t columns, uint32_t rows) {
  m_scaleU = 1.0f / (float(columns) * cellSize);
  m_scaleV = -1.0f / (cellSize * float(rows));
  SetVector(1, CMatVector4(cellSize, 1.0f, -cellSize, float(columns + 1)));
}

void CScnWaterMeshNode::SetTextureRect(const CMatRect& rect) {
  SetVector(
      0, CMatVector4(rect.GetWidth() * m_scaleU, rect.GetHeight() * m_scaleV, rect.GetLeft(), rect.GetTop()));
}

void CScnWaterMeshNode::SetVector(uint32_t index, const CMatVector4& vector) {
  if (index < kVectorCount) m_data.GetVectors()[index] = vector;
}

void CScnWaterMeshNode::UpdateBounds() {
  if (m_mesh) m_localBox = m_mesh->GetBounds();
  const CMtlWaterTemplate* water = m_material ? m_material->GetTemplate() : nullptr;
  if (!water) return;
  const float height = water->GetMeanHeight();
  // A mean height of 3 with amplitudes summing to 0.5 gives y from 2 to 3.
  m_localBox.min.y = height - 2.0f * water->SumAbsAmplitudes();
  m_localBox.max.y = height;
}

void CScnWaterMeshNode::AddToRenderList(CScnList& list, CDspContext*, CScnObjectRecord* record) {
  list.AddRenderItem(m_material, record, m_mesh, &m_data, nullptr);
}

// The caller owns the result. Its texture scales are back at 1 too, so it needs its own SetGrid
// and SetTextureRect.
CScnNode* CScnWaterMeshNode::Clone() {
  auto* node = new CScnWaterMeshNode(m_transform, m_material, m_mesh);
  node->CopyFrom(*this);
  return node;
}

void CScnWaterMeshNode::Write(CBaseStreamOut& out) {
  CScnNode::Write(out);
  // Version byte, three vectors and two integers make 1 + 48 + 8 = 57 bytes, the value of
  // kScnWaterRecordSize. Vector 1 is not stored; it comes from SetGrid or the constructor.
  out << kScnWaterRecordVersion;
  WaterWriteVector(out, GetVector(0));
  WaterWriteVector(out, GetVector(2));
  out << uint32_t(GetInteger(0));
  WaterWriteVector(out, GetVector(3));
  out << uint32_t(GetInteger(1));
}

bool CScnWaterMeshNode::Read(CBaseStreamIn& in) {
  // What the node record changes, to put back when the water record is cut short.
  const CMatMatrix43 transform = m_transform;
  const CMatBox localBox = m_localBox, worldBox = m_worldBox;
  const float shadowLength = m_shadowLength;
  const uint8_t storedVersion = m_storedVersion;
  if (!CScnNode::Read(in)) return false;
  CMatVector4 v0 = GetVector(0), v2 = GetVector(2), v3 = GetVector(3);
  int32_t i0 = GetInteger(0), i1 = GetInteger(1);
  bool ok = true;
  if (m_storedVersion != 0) {
    uint8_t version = 0;
    ok = in.Read(&version, 1);
    // Versions 0 and 1 hold one skipped value, and version 2 adds vector 0 after it.
    if (ok && version < 3) {
      uint32_t unused = 0;
      ok = WaterRead32(in, &unused) && (version != 2 || WaterReadVector(in, v0));
    } else if (ok) {
      ok = WaterReadVector(in, v0);
      if (ok && version >= 4) ok = WaterReadVector(in, v2) && WaterReadInteger(in, i0);
      // Versions 3 and 4 have no second set, so vector 3 and integer 1 repeat vector 2 and integer
      // 0. In version 3 those are the node's current values.
      if (ok && version < 5) {
        v3 = v2;
        i1 = i0;
      } else if (ok) {
        ok = WaterReadVector(in, v3) && WaterReadInteger(in, i1);
      }
    }
  }
  if (!ok) {
    m_transform = transform;
    m_localBox = localBox;
    m_worldBox = worldBox;
    m_shadowLength = shadowLength;
    m_storedVersion = storedVersion;
    OnTransformChanged();
    return false;
  }
  // The material data is written only now, after every read succeeded, so the failure path above
  // has none of it to restore.
  SetVector(0, v0);
  SetVector(2, v2);
  SetVector(3, v3);
  m_data.GetIntegers()[0] = i0;
  m_data.GetIntegers()[1] = i1;
  RefreshBounds();
  return true;
}
