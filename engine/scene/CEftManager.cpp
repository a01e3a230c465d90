/*
 * Serves as the effects library's device layer: it creates buffers, shaders and textures on
 * request and gives the library integer handles for them. A handle is an index into one of four
 * tables, and render nodes and materials use the same handles to get the display objects back.
 * Create sets up the single instance with its frame buffer and the library's manager. In each
 * frame BeginFrame passes the camera and opens the dynamic buffer, and EndReservations closes it
 * once the scene list has been collected.
 */
#include "engine/scene/CEftManager.h"

#include <algorithm>
#include <cstring>

#include "code_shared/base/CBasePath.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "code_shared/fs/CFsRelativeName.h"
#include "engine/display/CDspIndices.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspVertices.h"
#include "engine/display/CDspViewParameters.h"
#include "engine/scene/CEftDynamicVertexBuffer.h"
#include "engine/scene/CEftEffectTemplate.h"
#include "engine/scene/CScnList.h"

namespace {

constexpr int kEftPreallocatedTextures = 10;

// The first free slot of a table (null), else a new one at its end.
template <typename T>
int32_t EftStoreInSlot(std::vector<T*>& table, T* entry) {
  // Freed slots are reused and never erased, so the handles of other entries stay valid. Storing
  // into a table of A, null, B gives handle 1; with no gap the handle is 3.
  const auto free = std::find(table.begin(), table.end(), nullptr);
  if (free != table.end()) {
    *free = entry;
    return int32_t(free - table.begin());
  }
  table.push_back(entry);
  return int32_t(table.size() - 1);
}

template <typename T>
T* EftSlot(const std::vector<T*>& table, int32_t handle) {
  // Gives null for a negative handle, one past the table and one whose slot was freed, so callers
  // need a single check.
  return handle >= 0 && size_t(handle) < table.size() ? table[size_t(handle)] : nullptr;
}

// Frees a live slot; a handle past the table or of a freed slot changes nothing.
template <typename T>
void EftFreeSlot(std::vector<T*>& table, int32_t handle) {
  T* entry = EftSlot(table, handle);
  if (!entry) return;
  delete entry;
  // The slot is cleared so that a second release of the handle finds null and does not delete
  // twice.
  table[size_t(handle)] = nullptr;
}

}  // namespace

// The ten texture slots start out null, so the first ten textures fill handles 0 to 9 before the
// table grows. The hook captures nothing and goes through s_instance, which it checks for null.
CEftManager::CEftManager(bool option, float scale)
    : m_scale(scale), m_option(option), m_textures(kEftPreallocatedTextures, nullptr) {
  s_instance = this;
  CScnList::SetEndCollectHook([] {
    if (s_instance) s_instance->EndReservations();
  });
}

// Releasing the library calls back into the Release methods below, which clear the slots they
// free. The loops after it therefore meet only what is left, and deleting a null entry does
// nothing.
CEftManager::~CEftManager() {
  delete m_dynamicBuffer;
  m_dynamicBuffer = nullptr;
  // The library gives its buffers, shaders and textures back through the layer while the tables exist.
  if (m_effectsManager) m_effectsManager->Release();
  m_effectsManager = nullptr;
  if (s_instance == this) {
    s_instance = nullptr;
    CScnList::SetEndCollectHook(nullptr);
  }
  // What the library did not give back would otherwise be lost with the tables.
  for (CDspStdTexture* texture : m_textures) delete texture;
  for (CDspStdIndices* indices : m_indexBuffers) delete indices;
  for (CDspCustomVertices* vertices : m_vertexBuffers) delete vertices;
  // Shaders belong to the display, so they are released through it, not deleted; -1 marks a slot
  // already given back.
  if (CDspMain* display = CDspMain::Get())
    for (int32_t shader : m_shaders)
      if (shader != -1) display->ReleaseShader(shader);
}

// A second call changes nothing, neither option nor scale, until Destroy has run.
void CEftManager::Create(bool option, float scale) {
  if (s_instance) return;
  CEftManager* manager = new CEftManager(option, scale);
  manager->CreateDynamicBuffers(kDynamicBufferSize);
  manager->CreateEffectsManager();
}

void CEftManager::Destroy() { delete s_instance; }

void CEftManager::CreateDynamicBuffers(uint32_t bytes) {
  delete m_dynamicBuffer;
  m_dynamicBuffer = new CEftDynamicVertexBuffer(bytes);
}

// The base flags come to 0x13. Vertex and pixel shader versions of at least 0x200 add 0x04 and
// 0x20, giving 0x37 with both, and the option makes that 0x80037. Without a display both versions
// count as 0 and neither bit is set.
void CEftManager::CreateEffectsManager() {
  CDspMain* display = CDspMain::Get();
  const uint16_t vertexVersion = display ? display->GetShaderVersion(0) : 0;
  const uint16_t pixelVersion = display ? display->GetShaderVersion(1) : 0;
  uint32_t flags = 0x12;
  if (vertexVersion >= 0x200) flags |= 0x04;
  if (pixelVersion >= 0x200) flags |= 0x20;
  flags |= 0x01;
  if (m_option) flags |= 0x80000;
  m_effectsManager = GcxManager::Create(*this, flags, 1.0f);
}

int32_t CEftManager::CreateVertexBuffer(int32_t vertexCount, const GcxVertexElement* elements,
                                        int32_t elementCount, bool dynamic) {
  const uint32_t usage = dynamic ? 9 : 0;
  // An unusable layout still gets a handle, to a buffer with no vertices, so the library receives
  // a valid slot number. The upper limit also protects the fixed array below.
  if (elementCount < 0 || elementCount > kMaxVertexElements || (elementCount > 0 && !elements) ||
      vertexCount < 0)
    return EftStoreInSlot(m_vertexBuffers, new CDspCustomVertices(usage, 0, 0, 0, nullptr));
  CDspVertexElement converted[kMaxVertexElements];
  uint32_t stride = 0;
  for (int32_t i = 0; i < elementCount; ++i) {
    const GcxVertexElement& in = elements[i];
    CDspVertexElement& out = converted[i];
    out.stream = 0;
    out.offset = uint32_t(in.offset);
    out.size = uint32_t(in.size);
    // Codes outside the known range become 5 for the type and 8 for the usage, one past the last
    // accepted value.
    out.typeCode = in.typeCode >= 0 && in.typeCode <= 4 ? uint32_t(in.typeCode) : 5;
    out.usageCode = in.usageCode >= 0 && in.usageCode <= 7 ? uint32_t(in.usageCode) : 8;
    out.usageIndex = uint32_t(in.usageIndex);
    // The stride is the sum of the element sizes, whatever their offsets: sizes 12, 4 and 8 give
    // 24. Gaps between elements are not counted.
    stride += uint32_t(in.size);
  }
  return EftStoreInSlot(m_vertexBuffers, new CDspCustomVertices(usage, stride, uint32_t(vertexCount),
                                                                uint32_t(elementCount), converted));
}

void CEftManager::ReleaseVertexBuffer(int32_t handle) { EftFreeSlot(m_vertexBuffers, handle); }

void CEftManager::UpdateVertexBuffer(int32_t handle, const void* data, int32_t bytes) {
  CDspCustomVertices* vertices = EftSlot(m_vertexBuffers, handle);
  if (!vertices || !data || bytes <= 0 || vertices->IsLocked()) return;
  void* target = nullptr;
  if (!vertices->LockRange(&target, 0, 0, false)) return;
  // The product is taken in 64 bits and limits the copy: 4 vertices of 24 bytes hold 96, so of 120
  // given bytes the last 24 are dropped.
  const uint64_t capacity = uint64_t(vertices->GetCount()) * vertices->GetStride();
  std::memcpy(target, data, size_t(std::min<uint64_t>(uint64_t(bytes), capacity)));
  vertices->Unlock();
}

int32_t CEftManager::CreateIndexBuffer(int32_t indexCount, bool dynamic) {
  return EftStoreInSlot(m_indexBuffers,
                        new CDspStdIndices(uint32_t(std::max(indexCount, 0)), dynamic ? 11 : 0));
}

void CEftManager::ReleaseIndexBuffer(int32_t handle) { EftFreeSlot(m_indexBuffers, handle); }

void CEftManager::UpdateIndexBuffer(int32_t handle, const uint16_t* indices, uint16_t count) {
  CDspStdIndices* set = EftSlot(m_indexBuffers, handle);
  if (!set || !indices || count == 0) return;
  void* target = nullptr;
  if (!set->Lock(&target)) return;
  // Indices are 16-bit, hence two bytes each; those beyond the buffer's count are dropped.
  std::memcpy(target, indices, size_t(std::min<uint32_t>(count, set->GetCount())) * 2);
  if (set->IsLocked()) set->Unlock();
}

// Works like EftStoreInSlot, but the table holds display handles, where 0 is a usable value, so a
// free slot is marked by -1.
int32_t CEftManager::StoreShader(int displayHandle) {
  const auto free = std::find(m_shaders.begin(), m_shaders.end(), -1);
  if (free != m_shaders.end()) {
    *free = displayHandle;
    return int32_t(free - m_shaders.begin());
  }
  m_shaders.push_back(displayHandle);
  return int32_t(m_shaders.size() - 1);
}

void CEftManager::ReleaseShader(int32_t handle) {
  if (handle < 0 || size_t(handle) >= m_shaders.size()) return;
  int32_t& slot = m_shaders[size_t(handle)];
  if (slot != -1)
    if (CDspMain* display = CDspMain::Get()) display->ReleaseShader(slot);
  // The slot is freed even when there is no display to release the shader.
  slot = -1;
}

// A text is taken only with its zero byte inside the length the library gives: the display reads it to there.
static bool TerminatedWithin(const char* text, int32_t length) {
  return text && length > 0 && std::memchr(text, 0, size_t(length)) != nullptr;
}

// The version argument is not used. A failure takes no slot and returns -1, which GetShader maps
// to -1 again, so the material then leaves the bound shader in place.
int32_t CEftManager::CreateVertexShader(uint16_t, const char* text, int32_t length) {
  CDspMain* display = CDspMain::Get();
  int handle = -1;
  if (!display || !TerminatedWithin(text, length) || !display->AssembleVertexShader(text, &handle) ||
      handle < 0)
    return -1;
  return StoreShader(handle);
}

void CEftManager::ReleaseVertexShader(int32_t handle) { ReleaseShader(handle); }

int32_t CEftManager::CreatePixelShader(uint16_t, const char* text, int32_t length) {
  CDspMain* display = CDspMain::Get();
  int handle = -1;
  if (!display || !TerminatedWithin(text, length) || !display->AssemblePixelShader(text, &handle) ||
      handle < 0)
    return -1;
  return StoreShader(handle);
}

void CEftManager::ReleasePixelShader(int32_t handle) { ReleaseShader(handle); }

// Only the last part of the path is used, as textures are looked up by name and not by the folder
// the effect gives. A full path ending in \smoke gives smoke. A slot is filled in any case, even
// for a null name, which counts as empty.
int32_t CEftManager::LoadTexture(const char* fileName, int32_t) {
  const std::string given = fileName ? fileName : "";
  const CBasePath path(given);
  std::string name = path.GetName();
  if (path.GetExtension().empty()) {
    // A name without an extension is still a texture's name, not a folder.
    const size_t slash = path.GetFullPath().find_last_of('\\');
    name = slash == std::string::npos ? path.GetFullPath() : path.GetFullPath().substr(slash + 1);
  }
  return EftStoreInSlot(m_textures, new CDspStdTexture(name.c_str(), 0, kTextureFlags, 0));
}

void CEftManager::ReleaseTexture(int32_t handle) { EftFreeSlot(m_textures, handle); }

void CEftManager::AddSearchPath(const std::string& path) {
  std::string stored = path;
  // FindEffectFile joins path and name directly, so the separator must be there. An empty path
  // stays empty and leaves the name as it is.
  if (!stored.empty() && stored.back() != '\\') stored += '\\';
  m_searchPaths.push_back(stored);
}

bool CEftManager::FindEffectFile(const std::string& name, std::string* path) const {
  // Effect names come from data: they stay below the search paths.
  if (!CFsRelativeName::IsSafe(name)) return false;
  CFsFileSystem& files = CFsFileSystem::Instance();
  // Paths are tried in the order they were added and the first hit wins. The output path is
  // written only on success and may be null if the caller just wants to know whether the file
  // exists.
  for (const std::string& searchPath : m_searchPaths) {
    const std::string candidate = searchPath + name;
    if (files.FileExists(candidate, false)) {
      if (path) *path = candidate;
      return true;
    }
  }
  return false;
}

// Checks for the file first, so that a missing one gives null and no template object. The caller
// owns the result, which is returned even if the library made no template of its own from the
// file.
CEftEffectTemplate* CEftManager::LoadEffectTemplate(const std::string& name) {
  if (!m_effectsManager || !FindEffectFile(name, nullptr)) return nullptr;
  return new CEftEffectTemplate(this, name);
}

// The camera goes to the library even if the dynamic buffer then fails to open. The result speaks
// for that buffer alone: true when there is none, otherwise what its BeginFrame returns.
bool CEftManager::BeginFrame(const CDspViewParameters& camera) {
  if (m_effectsManager) {
    const CMatMatrix43& view = camera.inverseCamera;
    const float translation[3] = {view.translation.x, view.translation.y, view.translation.z};
    float rotation[9];
    for (int r = 0; r < 3; ++r) {
      rotation[r * 3 + 0] = view.rotation.row[r].x;
      rotation[r * 3 + 1] = view.rotation.row[r].y;
      rotation[r * 3 + 2] = view.rotation.row[r].z;
    }
    float projection[16];
    std::memcpy(projection, camera.projection.m, sizeof(projection));
    m_effectsManager->SetCamera(translation, rotation, projection);
  }
  return !m_dynamicBuffer || m_dynamicBuffer->BeginFrame();
}

// Reached from the scene list's hook and again from EndFrame, so the buffer's EndFrame can be
// called twice in one frame.
void CEftManager::EndReservations() {
  if (m_dynamicBuffer) m_dynamicBuffer->EndFrame();
}

void CEftManager::EndFrame() { EndReservations(); }

CDspCustomVertices* CEftManager::GetVertexBuffer(int32_t handle) const {
  return EftSlot(m_vertexBuffers, handle);
}

CDspStdIndices* CEftManager::GetIndexBuffer(int32_t handle) const { return EftSlot(m_indexBuffers, handle); }

CDspStdTexture* CEftManager::GetTexture(int32_t handle) const { return EftSlot(m_textures, handle); }

// A freed slot holds -1 itself, so it gives the same answer as a handle outside the table.
int CEftManager::GetShader(int32_t handle) const {
  return handle >= 0 && size_t(handle) < m_shaders.size() ? m_shaders[size_t(handle)] : -1;
}
