// The SDK object of the physics platform: creation (with a scriptable start-up failure), parameters,
// scenes, the cooked-mesh reader and height fields.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/physx/NxBullet.h"
#include "platform/physx/NxController.h"
#include "platform/physx/NxCookedMeshFormat.h"

namespace {

// Written by NxScriptCreateFailure and read once per NxCreatePhysicsSDK call. A code set here
// stays in force for later calls until NXCE_NO_ERROR is set again.
std::atomic<int> g_scriptedFailure{NXCE_NO_ERROR};

bool Finite(float v) { return std::isfinite(v); }

}  // namespace

void NxScriptCreateFailure(NxSDKCreateError code) { g_scriptedFailure = code; }

// The first failed check decides the error: the scripted code outranks a version mismatch, which
// outranks a zero hwPageSize. On any error nothing is allocated and the result is null.
NxPhysicsSDK* NxCreatePhysicsSDK(uint32_t sdkVersion, NxUserAllocator*, void*, const NxPhysicsSDKDesc& desc,
                                 NxSDKCreateError* errorCode, const char*) {
  NxSDKCreateError code = NxSDKCreateError(g_scriptedFailure.load());
  if (code == NXCE_NO_ERROR && sdkVersion != NX_PHYSICS_SDK_VERSION) code = NXCE_WRONG_VERSION;
  if (code == NXCE_NO_ERROR && desc.hwPageSize == 0) code = NXCE_DESCRIPTOR_INVALID;
  // Written on success as well, so a caller that passes a pointer can rely on it whichever way the
  // call ends.
  if (errorCode) *errorCode = code;
  if (code != NXCE_NO_ERROR) return nullptr;
  NxPhysicsSDK* sdk = new NxPhysicsSDK;
  sdk->setParameter(NX_SKIN_WIDTH, 0.025f);
  sdk->setParameter(NX_BOUNCE_THRESHOLD, -2.0f);
  sdk->setParameter(NX_DEFAULT_SLEEP_ENERGY, 0.005f);
  return sdk;
}

NxPhysicsSDK::~NxPhysicsSDK() {
  // Deletes directly instead of calling releaseScene, which erases from m_scenes and would
  // invalidate this loop's iterator.
  for (NxScene* scene : m_scenes) delete scene;
}

void NxPhysicsSDK::setParameter(NxParameter p, float value) {
  // Indices outside the table are dropped here, and getParameter answers 0 for them.
  if (p >= 0 && p < NX_PARAMS_NUM_VALUES) m_params[p] = value;
}

float NxPhysicsSDK::getParameter(NxParameter p) const {
  return p >= 0 && p < NX_PARAMS_NUM_VALUES ? m_params[p] : 0.0f;
}

NxScene* NxPhysicsSDK::createScene(const NxSceneDesc& desc) {
  NxScene* scene = new NxScene(desc, this);
  m_scenes.push_back(scene);
  return scene;
}

void NxPhysicsSDK::releaseScene(NxScene& scene) {
  // The search compares addresses only, so a scene that this SDK does not hold is left alone
  // rather than deleted.
  auto it = std::find(m_scenes.begin(), m_scenes.end(), &scene);
  if (it == m_scenes.end()) return;
  m_scenes.erase(it);
  delete &scene;
}

void NxPhysicsSDK::release() { delete this; }

// --- Triangle meshes ------------------------------------------------------------------------------

NxTriangleMesh::NxTriangleMesh() = default;
NxTriangleMesh::~NxTriangleMesh() = default;

// Returns the 16-bit indices if the mesh was cooked with them, otherwise the 32-bit ones. Callers
// must pick the element size to match. m_indices is filled in both cases because the Bullet shape
// reads it.
const void* NxTriangleMesh::getIndices() const {
  return m_index16.empty() ? static_cast<const void*>(m_indices.data()) : m_index16.data();
}

// Reads header, vertices, indices, optional materials and page boxes in that order, checking each
// part before it is used. A rejected stream yields null, and the unique_ptr frees whatever was
// built so far.
NxTriangleMesh* NxPhysicsSDK::createTriangleMesh(const NxStream& in) {
  // The fixed header is five dwords, 20 bytes.
  if (in.remaining() < 20) return nullptr;
  const uint32_t magic = in.readDword(), version = in.readDword(), flags = in.readDword();
  const uint32_t vertexCount = in.readDword(), triangleCount = in.readDword();
  if (in.hasFailed() || magic != kCookedMeshMagic || version != kCookedMeshVersion ||
      (flags & ~(kCookedMeshIndex16 | kCookedMeshMaterials)) != 0)
    return nullptr;
  if (vertexCount == 0 || triangleCount == 0 || vertexCount > kCookedMeshMaxVertices ||
      triangleCount > kCookedMeshMaxTriangles)
    return nullptr;
  const bool index16 = (flags & kCookedMeshIndex16) != 0;
  // A 16-bit index reaches 65535 at most, so 65536 vertices is the largest count it can address.
  if (index16 && vertexCount > 0x10000) return nullptr;
  const uint64_t indexBytes = uint64_t(triangleCount) * 3 * (index16 ? 2 : 4);
  // Computed in 64 bits so that large counts cannot wrap. With 100 vertices, 50 triangles, 16-bit
  // indices and materials it is 1200 + 300 + 100 + 4 = 1604 bytes; the last 4 are the page count.
  // Testing it before the resizes keeps a short stream from causing large allocations.
  const uint64_t need = uint64_t(vertexCount) * 12 + indexBytes +
                        ((flags & kCookedMeshMaterials) ? uint64_t(triangleCount) * 2 : 0) + 4;
  if (in.remaining() < need) return nullptr;

  std::unique_ptr<NxTriangleMesh> mesh(new NxTriangleMesh);
  mesh->m_vertices.resize(size_t(vertexCount) * 3);
  in.readBuffer(mesh->m_vertices.data(), vertexCount * 12);
  for (float v : mesh->m_vertices)
    if (!Finite(v)) return nullptr;
  mesh->m_indices.resize(size_t(triangleCount) * 3);
  if (index16) {
    mesh->m_index16.resize(mesh->m_indices.size());
    in.readBuffer(mesh->m_index16.data(), uint32_t(indexBytes));
    // Widens the indices, since the Bullet part below is described as PHY_INTEGER with a stride of
    // 12.
    std::copy(mesh->m_index16.begin(), mesh->m_index16.end(), mesh->m_indices.begin());
  } else {
    in.readBuffer(mesh->m_indices.data(), uint32_t(indexBytes));
  }
  // Bullet follows the indices without checking them, so one past the last vertex would read
  // outside m_vertices.
  for (uint32_t i : mesh->m_indices)
    if (i >= vertexCount) return nullptr;
  if (flags & kCookedMeshMaterials) {
    mesh->m_materials.resize(triangleCount);
    in.readBuffer(mesh->m_materials.data(), triangleCount * 2);
  }
  const uint32_t pageCount = in.readDword();
  // Each page is a box of six floats, 24 bytes: the minimum corner, then the maximum.
  if (in.hasFailed() || pageCount > triangleCount || in.remaining() < uint64_t(pageCount) * 24)
    return nullptr;
  mesh->m_pages.resize(pageCount);
  for (NxBounds3& b : mesh->m_pages) {
    float v[6];
    in.readBuffer(v, sizeof v);
    for (float f : v)
      if (!Finite(f)) return nullptr;
    b.min = NxVec3{v[0], v[1], v[2]};
    b.max = NxVec3{v[3], v[4], v[5]};
    if (b.min.x > b.max.x || b.min.y > b.max.y || b.min.z > b.max.z) return nullptr;
  }
  if (in.hasFailed()) return nullptr;

  mesh->m_impl.reset(new NxTriangleMesh::Impl);
  btIndexedMesh part;
  part.m_numTriangles = int(triangleCount);
  // Bullet keeps these pointers and copies nothing, so m_indices and m_vertices must not be
  // resized or freed while the shape exists.
  part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh->m_indices.data());
  part.m_triangleIndexStride = 12;
  part.m_numVertices = int(vertexCount);
  part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh->m_vertices.data());
  part.m_vertexStride = 12;
  part.m_indexType = PHY_INTEGER;
  part.m_vertexType = PHY_FLOAT;
  mesh->m_impl->array.reset(new btTriangleIndexVertexArray);
  mesh->m_impl->array->addIndexedMesh(part, PHY_INTEGER);
  mesh->m_impl->shape.reset(new btBvhTriangleMeshShape(mesh->m_impl->array.get(), true));
  return mesh.release();
}

// A mesh still used by shapes is only marked here; the destructor of the last NxShape that refers
// to it then deletes it.
void NxPhysicsSDK::releaseTriangleMesh(NxTriangleMesh& mesh) {
  if (mesh.m_references == 0)
    delete &mesh;
  else
    mesh.m_released = true;
}

// --- Height fields --------------------------------------------------------------------------------

NxHeightField::NxHeightField() = default;
NxHeightField::~NxHeightField() = default;

void NxHeightField::saveCells(std::vector<float>& out) const {
  out.clear();
  out.reserve(m_samples.size());
  for (const NxHeightFieldSample& s : m_samples) out.push_back(float(s.height));
}

NxHeightField* NxPhysicsSDK::createHeightField(const NxHeightFieldDesc& desc) {
  if (!desc.samples || desc.nbRows < 2 || desc.nbColumns < 2 ||
      desc.sampleStride < sizeof(NxHeightFieldSample))
    return nullptr;
  // The product is taken in 64 bits, and the limit is 67108864 samples: 8192 by 8192 just fits.
  if (uint64_t(desc.nbRows) * desc.nbColumns > (1u << 26)) return nullptr;
  std::unique_ptr<NxHeightField> hf(new NxHeightField);
  hf->m_rows = desc.nbRows;
  hf->m_columns = desc.nbColumns;
  hf->m_verticalExtent = desc.verticalExtent;
  hf->m_samples.resize(size_t(desc.nbRows) * desc.nbColumns);
  const auto* bytes = reinterpret_cast<const uint8_t*>(desc.samples);
  // Steps by the caller's stride, so samples may sit inside larger records. They are copied, and
  // the caller's array is not needed afterwards.
  for (size_t k = 0; k < hf->m_samples.size(); ++k)
    hf->m_samples[k] = *reinterpret_cast<const NxHeightFieldSample*>(bytes + k * desc.sampleStride);
  hf->m_impl.reset(new NxHeightField::Impl);
  NxHeightField::Impl& h = *hf->m_impl;
  h.heights.resize(hf->m_samples.size());
  h.minHeight = h.maxHeight = hf->m_samples[0].height;
  for (uint32_t i = 0; i < desc.nbRows; ++i) {
    for (uint32_t j = 0; j < desc.nbColumns; ++j) {
      const int16_t v = hf->getSample(i, j).height;
      // Bullet wants the index along x, our row, to run fastest. With 3 rows, sample (2, 1) goes
      // to 1 * 3 + 2 = 5.
      h.heights[size_t(j) * desc.nbRows + i] = v;
      h.minHeight = std::min(h.minHeight, v);
      h.maxHeight = std::max(h.maxHeight, v);
    }
  }
  return hf.release();
}

void NxPhysicsSDK::releaseHeightField(NxHeightField& heightField) {
  if (heightField.m_references == 0)
    delete &heightField;
  else
    heightField.m_released = true;
}

// --- Controller manager ---------------------------------------------------------------------------

void NxControllerManager::removeController(NxController* controller) {
  // Only takes the controller out of the update list; ownership stays with m_owned.
  m_controllers.erase(std::remove(m_controllers.begin(), m_controllers.end(), controller),
                      m_controllers.end());
}

void NxControllerManager::updateControllers() {
  for (NxController* c : m_controllers) c->update();
}

NxController* NxControllerManager::createController(NxScene* scene, const NxCapsuleControllerDesc& desc) {
  // The form !(x > 0) refuses NaN as well as zero and negative sizes.
  if (!scene || !std::isfinite(desc.radius) || !std::isfinite(desc.height) || !(desc.radius > 0) ||
      !(desc.height > 0) || !std::isfinite(desc.position.x) || !std::isfinite(desc.position.y) ||
      !std::isfinite(desc.position.z))
    return nullptr;
  NxController* controller = new NxCapsuleController(scene, desc);
  m_controllers.push_back(controller);
  // Two lists on purpose: m_controllers says who is updated, m_owned says who must be deleted.
  m_owned.push_back(controller);
  return controller;
}

// The controller leaves both lists before it is deleted, so updateControllers cannot meet a
// dangling pointer. One that is not owned here is ignored. The destructor relies on the erase from
// m_owned to end its loop.
void NxControllerManager::releaseController(NxController& controller) {
  auto it = std::find(m_owned.begin(), m_owned.end(), &controller);
  if (it == m_owned.end()) return;
  m_owned.erase(it);
  removeController(&controller);
  delete &controller;
}

NxControllerManager::~NxControllerManager() {
  while (!m_owned.empty()) releaseController(*m_owned.back());
}

NxControllerManager* NxCreateControllerManager(NxUserAllocator* allocator) {
  return new NxControllerManager(allocator);
}

void NxReleaseControllerManager(NxControllerManager* manager) { delete manager; }
