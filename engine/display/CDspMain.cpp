// The device-independent part of the display: the declaration registry and the material registries.
#include "engine/display/CDspMain.h"

#include <algorithm>

#include "code_shared/base/CBaseChecksum32.h"

// Gives material handlers the indices 0 to 199; a further Add answers -1 until one is removed.
CDspMain::CDspMain() { m_materialHandlers.Init(200); }

void CDspMain::Destroy() {
  if (s_display) s_display->Release();
  s_display = nullptr;
}

CDspMain::~CDspMain() {
  // Clears the global pointer only if it names this object, so destroying another instance leaves
  // the current display reachable.
  if (s_display == this) s_display = nullptr;
}

bool CDspMain::GetVertexDeclaration(const uint32_t* requested, const uint32_t* layouts, uint32_t streams,
                                    int* handle) {
  // Four is the size of the key arrays; more streams would write past them.
  if (!handle || !requested || !layouts || streams < 1 || streams > 4) return false;
  // Entries past the stream count stay zero, so the search can compare all four: a single stream
  // with format F is compared as F, 0, 0, 0.
  DeclarationKey key;
  for (uint32_t s = 0; s < streams; ++s) {
    key.requested[s] = requested[s];
    key.layouts[s] = layouts[s];
  }
  for (const DeclarationKey& known : m_declarationKeys) {
    // Keys made from element tables leave both arrays zero and are told apart by checksum, so they
    // must not take part in this comparison.
    if (known.fromElements) continue;
    if (std::equal(key.requested, key.requested + 4, known.requested) &&
        std::equal(key.layouts, key.layouts + 4, known.layouts)) {
      *handle = known.handle;
      return true;
    }
  }
  int created = -1;
  if (!CreateVertexDeclarationForFormats(key.requested, key.layouts, streams, &created)) return false;
  key.handle = created;
  // Stored only after creation succeeded, so a failed request is tried again next time instead of
  // returning a bad handle.
  m_declarationKeys.push_back(key);
  *handle = created;
  return true;
}

bool CDspMain::GetVertexDeclarationForFormat(uint32_t requested, uint32_t layout, int* handle) {
  return GetVertexDeclaration(&requested, &layout, 1, handle);
}

bool CDspMain::GetVertexDeclarationForElements(const CDspVertexElement* elements, uint32_t count,
                                               int* handle) {
  if (!handle || (!elements && count)) return false;
  DeclarationKey key;
  key.fromElements = true;
  // Covers the raw bytes of the table, 72 for three elements. Only this checksum is kept and
  // compared, not the elements themselves.
  key.checksum = CBaseChecksum32::Update(0, elements, size_t(count) * sizeof(CDspVertexElement));
  for (const DeclarationKey& known : m_declarationKeys) {
    if (known.fromElements && known.checksum == key.checksum) {
      *handle = known.handle;
      return true;
    }
  }
  int created = -1;
  if (!CreateVertexDeclaration(elements, count, &created)) return false;
  key.handle = created;
  m_declarationKeys.push_back(key);
  *handle = created;
  return true;
}

// Adding the same pointer twice keeps one entry, so a single removal is enough. The list does not
// own the objects, so they must be removed before they are destroyed.
void CDspMain::AddMaterialCallbacks(CDspMaterialCallbacks* callbacks) {
  if (std::find(m_materialCallbacks.begin(), m_materialCallbacks.end(), callbacks) ==
      m_materialCallbacks.end())
    m_materialCallbacks.push_back(callbacks);
}

void CDspMain::AddDeviceReleaseListener(CDspDeviceReleaseListener* listener) {
  if (listener &&
      std::find(m_releaseListeners.begin(), m_releaseListeners.end(), listener) == m_releaseListeners.end())
    m_releaseListeners.push_back(listener);
}

void CDspMain::RemoveDeviceReleaseListener(CDspDeviceReleaseListener* listener) {
  const auto it = std::find(m_releaseListeners.begin(), m_releaseListeners.end(), listener);
  // Erasing keeps the order of the remaining listeners; a pointer that was not added is ignored.
  if (it != m_releaseListeners.end()) m_releaseListeners.erase(it);
}

void CDspMain::RemoveMaterialCallbacks(CDspMaterialCallbacks* callbacks) {
  const auto it = std::find(m_materialCallbacks.begin(), m_materialCallbacks.end(), callbacks);
  // GetMaterialCallbacks hands out this vector by reference, so removing an entry during a walk
  // over it invalidates the walker's iterators.
  if (it != m_materialCallbacks.end()) m_materialCallbacks.erase(it);
}
