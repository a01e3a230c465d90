// One cache of loaded assets of one type, keyed by file name: each file loads at most once, in the batch
// of LoadPending, and templates hold counted references to what it loaded.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>

#include "code_shared/base/CBaseProgress.h"
#include "code_shared/fs/CFsRelativeName.h"
#include "engine/physics/CPskTriangleMesh.h"
#include "engine/scene/CAniAnimation.h"
#include "engine/scene/CScnResource.h"

class CEftEffectTemplate;

namespace Visual {

enum class EAssetState : int32_t { kRequested = 0, kLoaded = 1, kFailed = 3 };

template <typename T>
struct CAssetEntry {
  T* asset = nullptr;  // owned by the cache
  int32_t references = 0;
  EAssetState state = EAssetState::kRequested;
  int32_t size = 0;  // bytes the asset was counted with
};

template <typename T>
class CAssetCache {
 public:
  using Entry = CAssetEntry<T>;

  // folder: put before every asset name to form the path.
  explicit CAssetCache(const std::string& folder) : m_folder(folder) {}
  virtual ~CAssetCache() {
    for (auto& [name, entry] : m_entries)
      if (entry.asset) DestroyAsset(entry.asset);
  }
  CAssetCache(const CAssetCache&) = delete;
  CAssetCache& operator=(const CAssetCache&) = delete;

  // The loaded asset with one more reference; null while it is requested or when it failed. A new name
  // is registered as a request.
  T* Acquire(const std::string& name) {
    auto it = m_entries.find(name);
    if (it == m_entries.end()) {
      m_entries.emplace(name, Entry());
      ++m_pendingCount;
      return nullptr;
    }
    if (it->second.state != EAssetState::kLoaded) return nullptr;
    ++it->second.references;
    return it->second.asset;
  }
  // Gives one reference back; the asset stays loaded.
  void Release(const std::string& name) {
    auto it = m_entries.find(name);
    if (it != m_entries.end() && it->second.state == EAssetState::kLoaded) --it->second.references;
  }
  // Loads every requested entry in name order. The progress advances by 1 / pendingCount per load and
  // redraws at the first load, then at every (redrawInterval + 1)-th.
  void LoadPending(CBaseProgress& progress, int32_t redrawInterval) {
    if (m_pendingCount <= 0) return;
    const float step = 1.0f / float(m_pendingCount);
    int32_t countdown = 0;
    for (auto& [name, entry] : m_entries) {
      if (m_pendingCount <= 0) break;
      if (entry.state != EAssetState::kRequested) continue;
      progress.Advance(step, countdown <= 0);
      if (--countdown < 0) countdown = redrawInterval;
      // Names come from data: one that would leave the folder is never looked up.
      if (CFsRelativeName::IsSafe(name) && Load(entry, name)) {
        entry.state = EAssetState::kLoaded;
        m_loadedSize += entry.size;
        m_loadedCount += 1;
      } else {
        entry.state = EAssetState::kFailed;
      }
      --m_pendingCount;
    }
  }
  // Loads the asset of one entry, storing it and its size; false, with no asset, when the file is missing
  // or unusable. Animation clips and scene resources load here; the other types have caches of their own.
  virtual bool Load(Entry& entry, const std::string& name);

  const Entry* Find(const std::string& name) const {
    auto it = m_entries.find(name);
    return it == m_entries.end() ? nullptr : &it->second;
  }
  const std::map<std::string, Entry>& GetEntries() const { return m_entries; }
  int32_t GetLoadedSize() const { return m_loadedSize; }
  int32_t GetLoadedCount() const { return m_loadedCount; }
  int32_t GetPendingCount() const { return m_pendingCount; }
  const std::string& GetFolder() const { return m_folder; }

 protected:
  // Effect templates are deleted by their own cache, through the bridge's code it was handed.
  static void DestroyAsset(T* asset) {
    if constexpr (std::is_same_v<T, CPskTriangleMesh>)
      asset->Release();
    else if constexpr (!std::is_same_v<T, CEftEffectTemplate>)
      delete asset;
  }
  std::map<std::string, Entry>& Entries() { return m_entries; }
  // The file's size as counted, clamped to the counter's range.
  static int32_t CountedSize(uint64_t bytes) { return bytes > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(bytes); }

 private:
  int32_t m_loadedSize = 0;
  int32_t m_loadedCount = 0;
  std::string m_folder;
  int32_t m_pendingCount = 0;
  std::map<std::string, Entry> m_entries;
};

template <typename T>
bool CAssetCache<T>::Load(Entry&, const std::string&) {
  return false;
}
template <>
bool CAssetCache<CAniAnimation>::Load(Entry& entry, const std::string& name);
template <>
bool CAssetCache<CScnResource>::Load(Entry& entry, const std::string& name);

}  // namespace Visual
