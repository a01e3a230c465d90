/*
 * Saves and loads a scene node's placement and keeps its world box in step with its transform.
 * Read takes the fields in the order Write puts them out, through matching transform and box
 * helpers, so the two have to change together. The readers fill temporaries and assign only after
 * the last successful read, so a failure at any depth leaves the target as it was. The methods
 * here that change the transform recompute the world box afterwards.
 */
#include "engine/scene/CScnNode.h"

#include "engine/scene/CScnList.h"

namespace scn_node_detail {

void WriteFloats(CBaseStreamOut& out, const CMatVector3& v) { out << v.x << v.y << v.z; }

bool ReadFloats(CBaseStreamIn& in, CMatVector3& v) {
  CMatVector3 t;
  const bool ok = in.Read(&t.x, 4) && in.Read(&t.y, 4) && in.Read(&t.z, 4);
  if (!ok) return false;
  if (in.GetSwap()) {
    ByteSwap(&t.x, 4);
    ByteSwap(&t.y, 4);
    ByteSwap(&t.z, 4);
  }
  v = t;
  return true;
}

}  // namespace scn_node_detail

void WriteScnTransform(CBaseStreamOut& out, const CMatMatrix43& m) {
  scn_node_detail::WriteFloats(out, m.translation);
  for (const CMatVector3& row : m.rotation.row) scn_node_detail::WriteFloats(out, row);
}

bool ReadScnTransform(CBaseStreamIn& in, CMatMatrix43& m) {
  CMatMatrix43 t;
  if (!scn_node_detail::ReadFloats(in, t.translation)) return false;
  for (CMatVector3& row : t.rotation.row)
    if (!scn_node_detail::ReadFloats(in, row)) return false;
  m = t;
  return true;
}

void WriteScnBox(CBaseStreamOut& out, const CMatBox& box) {
  scn_node_detail::WriteFloats(out, box.min);
  scn_node_detail::WriteFloats(out, box.max);
}

bool ReadScnBox(CBaseStreamIn& in, CMatBox& box) {
  CMatBox t;
  if (!scn_node_detail::ReadFloats(in, t.min) || !scn_node_detail::ReadFloats(in, t.max)) return false;
  box = t;
  return true;
}

CScnHit CScnNode::Raycast(const CMatRay& /*ray*/) { return {}; }

void CScnNode::Write(CBaseStreamOut& out) {
  // One version byte, 48 transform bytes, 24 box bytes and two 4-byte values make the 81 bytes of
  // kScnNodeRecordSize; a version 1 record ends 4 bytes earlier, after the flags.
  out << kScnNodeRecordVersion;
  WriteScnTransform(out, m_transform);
  WriteScnBox(out, m_localBox);
  out << m_flags << m_shadowLength;
}

bool CScnNode::Read(CBaseStreamIn& in) {
  uint8_t version = 0;
  CMatMatrix43 transform;
  CMatBox box;
  uint8_t flagBytes[4];
  if (!in.Read(&version, 1) || !ReadScnTransform(in, transform) || !ReadScnBox(in, box) ||
      !in.Read(flagBytes, 4))
    return false;
  float shadowLength = m_shadowLength;  // older records have none: the node keeps its own
  if (version >= 2) {
    if (!in.Read(&shadowLength, 4)) return false;
    if (in.GetSwap()) ByteSwap(&shadowLength, 4);
  }
  // The flags in the record are skipped: a node keeps the flags its kind gave it.
  m_storedVersion = version;
  m_transform = transform;
  m_localBox = box;
  m_shadowLength = shadowLength;
  // The world box comes before the notification so that an OnTransformChanged override already
  // finds it current.
  UpdateWorldBox();
  OnTransformChanged();
  return true;
}

bool CScnNode::GetDistance(const CMatVector3& point, float /*scale*/, float& distance) {
  // Measured to the node's origin, not to its box; scale plays no part here.
  distance = CMatVector3::Distance(point, m_transform.translation);
  return true;
}

void CScnNode::SetTransform(const CMatMatrix43& transform, bool notify) {
  m_transform = transform;
  UpdateWorldBox();
  if (notify) OnTransformChanged();
}

void CScnNode::CopyFrom(CScnNode& other) {
  m_transform = other.m_transform;
  m_flags = other.m_flags;
  // The local box comes from this node's own UpdateBounds, not from other, and must be ready
  // before the world box is derived from it. OnTransformChanged is not called.
  UpdateBounds();
  UpdateWorldBox();
}

void CScnNode::AddRenderItem(CScnList& list, CScnObjectRecord* record, CDspMesh* mesh, CDspMaterial* material,
                             CDspMaterialDynamicData* dynamicData, const CScnItemData* data) {
  list.AddRenderItem(material, record, mesh, dynamicData, data);
}
