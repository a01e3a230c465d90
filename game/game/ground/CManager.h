// A level's ground: the marks laid on the terrain during play (at most 50 kept at full life, the oldest
// faded first) and the blends of the terrain's blendable layers over time.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "game/game/ground/CDecal.h"

namespace PatchGround {
class CWorld;
}

namespace Game {

class CDynamicDecalTemplate;
class CDynamicDecalTemplates;

namespace Ground {

// A held reference to a decal; the decal deletes itself with its last reference.
class CDecalRef {
 public:
  CDecalRef() = default;
  explicit CDecalRef(DynamicDecal::CDecal* decal) : m_decal(decal) {
    if (m_decal) m_decal->AddReference();
  }
  CDecalRef(const CDecalRef& o) : CDecalRef(o.m_decal) {}
  CDecalRef(CDecalRef&& o) noexcept : m_decal(o.m_decal) { o.m_decal = nullptr; }
  CDecalRef& operator=(CDecalRef o) {
    std::swap(m_decal, o.m_decal);
    return *this;
  }
  ~CDecalRef() {
    if (m_decal) m_decal->ReleaseReference();
  }
  DynamicDecal::CDecal* operator->() const { return m_decal; }
  DynamicDecal::CDecal* Get() const { return m_decal; }
  explicit operator bool() const { return m_decal != nullptr; }

 private:
  DynamicDecal::CDecal* m_decal = nullptr;
};

struct CBlendRequest {
  float target = 0.0f;
  float duration = 0.0f;
  uint32_t value = 0;  // carried, not read
};

struct CBlend {
  uint32_t layer = 0;
  CBlendRequest request;
  float elapsed = 0.0f;
  float start = 0.0f;
};

class IManager {
 public:
  static constexpr uint32_t kDecalLimit = 50;

  // world: the level's terrain (may be null: decals then lie nowhere and blends find no layer).
  IManager(PatchGround::CWorld* world, const CDynamicDecalTemplates* templates);
  virtual ~IManager();
  IManager(const IManager&) = delete;
  IManager& operator=(const IManager&) = delete;

  CDecalRef AddDecal(const CDynamicDecalTemplate& decalTemplate, float x, float z, float angle,
                     float minHeight, float maxHeight, float opacityScale, float delay, int32_t sortOffset,
                     bool skipFadeIn, float timeOffset);
  void StartBlend(uint32_t layer, const CBlendRequest& request);
  void Update(float seconds);

  const std::vector<CDecalRef>& GetActiveDecals() const { return m_active; }
  const std::vector<CDecalRef>& GetRetiredDecals() const { return m_retired; }
  const std::list<CBlend>& GetBlends() const { return m_blends; }
  uint32_t GetDecalCounter() const { return m_counter; }

 protected:
  PatchGround::CWorld* m_world;
  const CDynamicDecalTemplates* m_templates;
  uint32_t m_limit = kDecalLimit;
  uint32_t m_counter = 0;
  std::vector<CDecalRef> m_active;
  std::vector<CDecalRef> m_retired;
  // The blendable layers by id; their values stay with the terrain.
  std::map<uint32_t, uint32_t> m_layers;
  std::list<CBlend> m_blends;
};

class CManager : public IManager {
 public:
  using IManager::IManager;
};

}  // namespace Ground
}  // namespace Game
