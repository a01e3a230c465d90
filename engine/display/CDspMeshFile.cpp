/*
 * Reads a mesh chunk in one pass: a head and count, the bounds, a mesh and a material per
 * sub-mesh, then the shadow data and the groups. The version taken from the head decides which
 * later blocks are read, so the order of the reads is the format itself. What a failed read has
 * already stored stays in the members, with the file invalid, until the next read or the
 * destructor releases it.
 */
#include "engine/display/CDspMeshFile.h"

#include <cstring>

#include "code_shared/base/CBaseStream.h"
#include "engine/display/CDspMaterial.h"
#include "engine/display/CDspShadowEdgeList.h"
#include "engine/display/CDspStaticMesh.h"

namespace {

// The least a sub-mesh takes in a chunk: two counts, a stream count, the bounds and a material type code.
constexpr uint64_t kMeshFileMinSubMeshBytes = 4 + 4 + 1 + 24 + 2;

bool MeshFileReadU32(CBaseStreamIn& in, uint32_t& v) {
  if (!in.Read(&v, 4)) return false;
  // The raw read keeps the stream's byte order, so the swap must come before the value serves as a
  // count or version.
  if (in.GetSwap()) ByteSwap(&v, 4);
  return true;
}

template <typename T, size_t A>
bool MeshFileReadBlock(CBaseStreamIn& in, CBaseAlignedArray<T, A>& out, uint64_t count) {
  // Checked before the array is sized, so a count larger than the chunk costs no allocation; the
  // 64-bit product keeps a 32-bit count from wrapping.
  if (count * sizeof(T) > in.Remaining()) {
    in.MarkFailed();
    return false;
  }
  out.SetCount(size_t(count));
  return count == 0 || in.Read(out.GetData(), uint32_t(count * sizeof(T)));
}

}  // namespace

CDspMeshFile::CDspMeshFile(CBaseStreamIn& in) { Read(in); }

CDspMeshFile::~CDspMeshFile() { Release(); }

// Leaves drawingMaterial alone, as the sub-mesh does not own it, and nulls the pointers so that a
// second call deletes nothing twice.
void CDspMeshFile::Release() {
  for (CDspSubMesh& s : m_subMeshes) {
    delete s.mesh;
    delete s.material;
  }
  m_subMeshes.Free();
  delete m_shadowMesh;
  delete m_shadowEdges;
  delete m_shadowTriangles;
  delete[] m_groups;
  m_shadowMesh = nullptr;
  m_shadowEdges = nullptr;
  m_shadowTriangles = nullptr;
  m_groups = nullptr;
  m_groupCount = 0;
  m_valid = false;
}

bool CDspMeshFile::Read(CBaseStreamIn& in) {
  Release();
  uint32_t head = 0, count = 0;
  if (!MeshFileReadU32(in, head)) return false;
  bool shadow = false;
  if (head < 0x10000) {
    // An old file: the head is the sub-mesh count, and it has neither group values nor groups.
    count = head;
    m_version = 0;
  } else {
    // A head of 0x18006 has bit 15 set and 6 in the bits below it, so it means version 6 with a
    // shadow mesh.
    if (!MeshFileReadU32(in, count)) return false;
    shadow = (head & kShadowMeshFlag) != 0;
    m_version = head & 0x7FFF;
  }
  if (!in.CanHold(count, kMeshFileMinSubMeshBytes)) {
    in.MarkFailed();
    return false;
  }
  float box[6];
  for (float& f : box) in >> f;
  if (in.HasFailed()) return false;
  m_box = CMatBox({box[0], box[1], box[2]}, {box[3], box[4], box[5]});
  CMatSphere::FromBox(m_box, m_sphere);
  m_subMeshes.Reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    CDspSubMesh sub;
    sub.mesh = new CDspStaticMesh();
    if (!sub.mesh->Read(in)) {
      // Not in the list yet, so Release would miss this mesh.
      delete sub.mesh;
      in.MarkFailed();
      return false;
    }
    sub.material = CDspMaterial::Read(in);
    sub.drawingMaterial = sub.material;
    sub.groupValue = i;
    // Kept before the checks so that Release frees what was read.
    m_subMeshes.Add(sub);
    if (!sub.material || (m_version >= 4 && !MeshFileReadU32(in, m_subMeshes[i].groupValue))) {
      in.MarkFailed();
      return false;
    }
  }
  if (shadow && !ReadShadowPart(in)) return false;
  if (m_version >= 3 && !ReadGroups(in)) return false;
  m_valid = !in.HasFailed();
  return m_valid;
}

bool CDspMeshFile::ReadShadowPart(CBaseStreamIn& in) {
  m_shadowMesh = new CDspStaticMesh();
  if (!m_shadowMesh->Read(in)) return false;
  if (m_version >= 5) {
    uint32_t unused = 0, edgeCount = 0;
    m_shadowEdges = new CDspShadowEdgeList();
    if (!MeshFileReadU32(in, unused) || !MeshFileReadU32(in, edgeCount) ||
        !MeshFileReadBlock(in, m_shadowEdges->edges, edgeCount))
      return false;
    if (in.GetSwap())
      for (CDspShadowEdge& e : m_shadowEdges->edges) {
        ByteSwap(&e.vertices[0], 2);
        ByteSwap(&e.vertices[1], 2);
        ByteSwap(&e.triangles[0], 4);
        ByteSwap(&e.triangles[1], 4);
      }
  }
  if (m_version >= 6) {
    m_shadowTriangles = new CDspShadowTriangles();
    uint32_t n = 0;
    if (!MeshFileReadU32(in, n)) return false;
    m_shadowTriangles->triangleCount = n;
    // Triangles are padded to groups of four: 5 make 2 groups, so 6 items in each array and 192
    // bytes for both.
    const uint64_t items = (uint64_t(n) + 3) / 4 * 3;
    if (items * 32 > in.Remaining()) {
      in.MarkFailed();
      return false;
    }
    if (!MeshFileReadBlock(in, m_shadowTriangles->normals, items) ||
        !MeshFileReadBlock(in, m_shadowTriangles->centres, items))
      return false;
  }
  return true;
}

bool CDspMeshFile::ReadGroups(CBaseStreamIn& in) {
  CDspMaterialGroup groups[kMaxMaterialGroups];
  uint32_t n = 0;
  while (n < kMaxMaterialGroups) {
    uint8_t two[2];
    if (!in.Read(two, 2)) return false;
    // Two 0xFF bytes end the list early; a full list of 50 ends without them.
    if (two[0] == 0xFF && two[1] == 0xFF) break;
    groups[n].firstSubMesh = two[0];
    groups[n].subMeshCount = two[1];
    if (!in.Read(groups[n].name, sizeof(groups[n].name))) return false;
    groups[n].name[sizeof(groups[n].name) - 1] = 0;  // always terminated for the name lookups
    ++n;
  }
  m_groupCount = n;
  // With no groups the pointer stays null, so the count must be checked before a group is asked
  // for.
  if (n) {
    m_groups = new CDspMaterialGroup[n];
    std::memcpy(m_groups, groups, n * sizeof(CDspMaterialGroup));
  }
  return true;
}
