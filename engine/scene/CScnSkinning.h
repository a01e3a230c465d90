// Two chunks of scene resources that bind a mesh to a skeleton. The joint map gives, per sub-mesh, the
// skeleton joint each of its vertices' bone indices stands for; the skin info gives per vertex of geometry
// mesh 0 four weights and four bone indices for skinning on the processor. Counts are checked against the
// chunk before anything is allocated; a chunk that does not fit leaves the part empty.
#pragma once

#include <cstdint>

#include "code_shared/base/CBaseAlignedArray.h"
#include "code_shared/base/CBaseStream.h"
#include "engine/display/CDspGeometryMesh.h"  // CScnSkinVertex

class CScnJointMap {
 public:
  using JointList = CBaseAlignedArray<uint16_t>;

  // The "jointmap" chunk: list count, then per list its joint count and the 16-bit joint indices (each in
  // the stream's byte order). False, with no lists, when the chunk is cut short.
  bool Read(CBaseStreamIn& in);

  size_t GetListCount() const { return m_lists.GetCount(); }
  const JointList& GetList(size_t i) const { return m_lists[i]; }

 private:
  CBaseAlignedArray<JointList> m_lists;
};

class CScnSkinInfo {
 public:
  // The "skininfo" chunk: version (only 1 is read), vertex count, then the 32-byte records as stored.
  // False, and empty, for another version or a chunk cut short.
  bool Read(CBaseStreamIn& in);

  const CBaseAlignedArray<CScnSkinVertex>& GetVertices() const { return m_vertices; }
  CBaseAlignedArray<CScnSkinVertex>& GetVertices() { return m_vertices; }

 private:
  CBaseAlignedArray<CScnSkinVertex> m_vertices;
};
