/*
 * Turns a scene resource file into the objects of one model and owns them until the next load or
 * destruction. Loading runs from the path to the file's bytes, then to a chunk table, then to
 * LoadChunks, which builds each part from its own chunk stream. Parts are independent: one that is
 * absent or invalid stays null while the others still load. The shadow copies are not part of
 * loading; they are read back from the mesh file's shadow mesh when first asked for and then kept.
 */
#include "engine/scene/CScnResource.h"

#include <memory>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBasePath.h"
#include "code_shared/fs/CFsFileInput.h"
#include "engine/display/CDspGeometryMesh.h"
#include "engine/display/CDspMeshFile.h"
#include "engine/display/CDspStaticMesh.h"
#include "engine/scene/CAniSkeleton.h"
#include "engine/scene/CScnChunkTable.h"
#include "engine/scene/CScnSkinning.h"

namespace {

// A stream over one chunk's bytes; the table has checked them against the file.
std::unique_ptr<CBaseMemoryStreamIn> ResourceChunkStream(const CScnChunkTable& table, uint32_t entry) {
  const CScnChunkEntry& e = table.entries[entry];
  return std::make_unique<CBaseMemoryStreamIn>(table.GetChunkData(entry), e.dataSize, false, false);
}

}  // namespace

CScnResource::CScnResource(const std::string& path, int quality) : m_quality(quality) { Load(path); }

CScnResource::~CScnResource() { Release(); }

// Resets each pointer and count as well as deleting, because Load reuses the object and LoadChunks
// counts geometry slots up from zero. The name and quality stay.
void CScnResource::Release() {
  delete m_meshFile;
  delete m_jointMap;
  delete m_skinInfo;
  delete m_skeleton;
  delete m_shadowSkin;
  delete m_shadowGeometry;
  for (uint32_t i = 0; i < kMaxGeometryMeshes; ++i) {
    delete m_geometry[i];
    delete m_geometryExtras[i];
    m_geometry[i] = m_geometryExtras[i] = nullptr;
  }
  m_meshFile = nullptr;
  m_jointMap = nullptr;
  m_skinInfo = nullptr;
  m_skeleton = nullptr;
  m_shadowSkin = nullptr;
  m_shadowGeometry = nullptr;
  m_geometryCount = m_collisionIndex = m_occlusionIndex = 0;
}

void CScnResource::Load(const std::string& path) {
  m_name = CBasePath(path).GetName();
  // A missing file reaches the file system's fatal-error handling.
  CFsFileInput file(path, 0);
  std::vector<uint8_t> bytes;
  const uint64_t size = file.IsOpen() ? file.Remaining() : 0;
  // An empty, oversized or unreadable file leaves bytes empty; the call below still runs, so the
  // previous model is released either way.
  if (size && size < 0x7FFFFFFF) {
    bytes.resize(size_t(size));
    if (!file.Read(bytes.data(), uint32_t(size))) bytes.clear();
  }
  Load(bytes.data(), bytes.size());
}

// The bytes remain the caller's; Load(path) drops them as soon as this returns.
void CScnResource::Load(const uint8_t* data, size_t size) {
  Release();
  // Only the low three bits hold the level, so a value such as 8 has level 0 and is replaced as a
  // whole by the default.
  if ((m_quality & 7) == 0) m_quality = kDefaultQuality;
  CScnChunkTable table;
  if (ReadChunkTable(data, size, table)) LoadChunks(table);
}

bool CScnResource::AcceptsQuality(uint32_t level) const {
  // A level of 0 fits any quality. With quality 2, levels 1 and 2 are accepted and 3 is refused.
  return level == 0 || (m_quality & 7) == 0 || level <= uint32_t(m_quality & 7);
}

// Releases nothing itself, so the object must be empty beforehand, as Load makes sure with
// Release.
void CScnResource::LoadChunks(const CScnChunkTable& table) {
  if (table.IsEmpty()) return;
  // The first variant whose quality fits, walking the same-name variants from the first.
  auto chooseVariant = [&](const char* name) -> uint32_t {
    uint32_t entry = FindChunk(name, table);
    if (!entry) return 0;
    CScnChunkIterator it(table, CScnChunkIterator::kSameName, entry);
    do {
      // Takes the first fit, not the best: at quality 2, variants stored as 3, 2, 1 give level 2,
      // but 1, 2 give level 1. Their order in the file therefore matters.
      if (AcceptsQuality(it.GetEntry().GetQuality())) return it.GetIndex();
    } while (it.Next());
    return 0;
  };

  if (uint32_t entry = chooseVariant("meshfile")) {
    auto in = ResourceChunkStream(table, entry);
    m_meshFile = new CDspMeshFile(*in);
    // An invalid part is deleted again, so a non-null pointer tells callers that it was read.
    if (!m_meshFile->IsValid()) {
      delete m_meshFile;
      m_meshFile = nullptr;
    }
  }
  if (uint32_t entry = chooseVariant("jointmap")) {
    auto in = ResourceChunkStream(table, entry);
    m_jointMap = new CScnJointMap();
    if (!m_jointMap->Read(*in)) {
      delete m_jointMap;
      m_jointMap = nullptr;
    }
  }
  if (uint32_t entry = FindChunk("skeleton", table)) {
    auto in = ResourceChunkStream(table, entry);
    m_skeleton = new CAniSkeleton(*in);
    if (!m_skeleton->IsValid()) {
      delete m_skeleton;
      m_skeleton = nullptr;
    }
  }
  if (uint32_t entry = FindChunk("skininfo", table)) {
    auto in = ResourceChunkStream(table, entry);
    m_skinInfo = new CScnSkinInfo();
    if (!m_skinInfo->Read(*in)) {
      delete m_skinInfo;
      m_skinInfo = nullptr;
    }
  }
  if (uint32_t entry = FindChunk("geomesh", table)) {
    const uint32_t collision = ScnChunkNameCrc("collisionShape");
    const uint32_t occlusion = ScnChunkNameCrc("occlusionShape");
    // Slots keep their numbers even when a chunk in them does not read: the shape indices refer to them.
    auto readSlot = [&](uint32_t index) {
      auto in = ResourceChunkStream(table, index);
      m_geometry[m_geometryCount] = new CDspGeometryMesh();
      m_geometry[m_geometryCount]->Read(*in);
    };
    readSlot(entry);
    m_geometryCount = 1;
    CScnChunkIterator it(table, CScnChunkIterator::kDescend, entry);
    // The count is tested before the iterator moves, so the walk stops once all eight slots are
    // filled.
    while (m_geometryCount < kMaxGeometryMeshes && it.Next()) {
      readSlot(it.GetIndex());
      // Taken before the count goes up, so it names the slot just filled: a shape read second gets
      // index 1. Index 0 is the first mesh and also what remains when no such shape is found. A
      // later chunk of the same name replaces the index.
      if (it.GetEntry().crc == collision) m_collisionIndex = m_geometryCount;
      if (it.GetEntry().crc == occlusion) m_occlusionIndex = m_geometryCount;
      ++m_geometryCount;
    }
  }
}

CDspGeometryMesh* CScnResource::GetShadowMeshes() {
  CDspStaticMesh* shadow = m_meshFile ? m_meshFile->GetShadowMesh() : nullptr;
  if (!shadow) return nullptr;
  // A failed read-back leaves the pointer null, so the next call tries again. The resource keeps
  // ownership of the copy.
  if (!m_shadowGeometry) {
    m_shadowGeometry = new CDspGeometryMesh();
    if (!shadow->ReadBackGeometry(*m_shadowGeometry)) {
      delete m_shadowGeometry;
      m_shadowGeometry = nullptr;
    }
  }
  return m_shadowGeometry;
}

bool CScnResource::GetShadowSkinData(CDspGeometryMesh** geometry, CScnSkinInfo** skin) {
  CDspStaticMesh* shadow = m_meshFile ? m_meshFile->GetShadowMesh() : nullptr;
  if (!shadow) return false;
  if (!m_shadowSkin) {
    m_shadowSkin = new CScnSkinInfo();
    shadow->ReadBackSkinning(m_shadowSkin->GetVertices());
  }
  // Can store null although the method returns true, when the geometry read-back fails. Either
  // output pointer may be null if the caller does not want that part.
  if (geometry) *geometry = GetShadowMeshes();
  if (skin) *skin = m_shadowSkin;
  return true;
}
